#include "TavoOpenGL/FEPanel3DC.h"

#include "TavoGui/FEAnimationManagerC.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPalette>

#include <GL/gl.h>

#include <cmath>
#include <cstdint>

namespace {

// Each component A + (B - A) * f.
PColor lerp(const PColor &a, const PColor &b, float f)
{
    return PColor(a.redF() + (b.redF() - a.redF()) * f, a.greenF() + (b.greenF() - a.greenF()) * f,
                  a.blueF() + (b.blueF() - a.blueF()) * f, a.alphaF() + (b.alphaF() - a.alphaF()) * f);
}

// The colour with its transparency faded by the visibility factor.
PColor faded(const PColor &c, float visibility)
{
    return PColor(c.redF(), c.greenF(), c.blueF(), 1.0f - (1.0f - c.alphaF()) * visibility);
}

// The fourth component is a transparency.
void glColor(const PColor &c, float rgbFactor = 1.0f)
{
    glColor4f(c.redF() * rgbFactor, c.greenF() * rgbFactor, c.blueF() * rgbFactor, 1.0f - c.alphaF());
}

void beginTexturing(GLuint id)
{
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const GLfloat envColor[4] = {1, 1, 1, 0};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, envColor);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glBindTexture(GL_TEXTURE_2D, id);
    glEnable(GL_TEXTURE_2D);
}

// A quad whose texture rows run top down: t = 0 at the top edge.
void texturedQuad(float x0, float y0, float x1, float y1, float z, float s = 1, float t = 1)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0, t);
    glVertex3f(x0, y0, z);
    glTexCoord2f(0, 0);
    glVertex3f(x0, y1, z);
    glTexCoord2f(s, 0);
    glVertex3f(x1, y1, z);
    glTexCoord2f(s, t);
    glVertex3f(x1, y0, z);
    glEnd();
}

void smoothLines()
{
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glLineWidth(2);
}

} // namespace

// -------------------------------------------------------- FEPanel3DTextureRef

GLTextureInfo *FEPanel3DTextureRef::resolve(const GLTextureList *list) const
{
    if (!info || !list || !list->contains(info) || info->id != id)
        return nullptr;
    return info;
}

void FEPanel3DTextureRef::set(GLTextureInfo *texture)
{
    info = texture;
    id = texture ? texture->id : 0;
}

void FEPanel3DTextureRef::release(GLTextureList *list)
{
    if (resolve(list))
        deleteTexture(*list, id);
    set(nullptr);
}

// ------------------------------------------------------------ FEPanel3DButtonC

FEPanel3DButtonC::FEPanel3DButtonC(FEPanel3DC *panel, int id) : m_panel(panel), m_id(id) {}

FEPanel3DButtonC::~FEPanel3DButtonC()
{
    m_texture.release(m_panel->m_textures);
    m_toolTipTexture.release(m_panel->m_textures);
}

void FEPanel3DButtonC::setSize(int width, int height, bool stretchTexture)
{
    m_width = width;
    m_height = height;
    m_stretchTexture = stretchTexture;
}

void FEPanel3DButtonC::setToggle(bool toggle)
{
    m_toggle = toggle;
}

void FEPanel3DButtonC::setColors(const PColor &idle, const PColor &panel, const PColor &highlight)
{
    m_idle = idle;
    m_panelColor = panel;
    m_highlight = highlight;
    m_fadeFrom = m_panelFadeFrom = m_current = idle;
}

void FEPanel3DButtonC::setToolTip(const QString &text)
{
    m_toolTipText = text;
}

void FEPanel3DButtonC::setImageFile(const QString &fileName)
{
    m_texture.release(m_panel->m_textures);
    m_imageFile = fileName;
    if (m_panel->m_textures)
        m_texture.set(createTextureFromFile(*m_panel->m_textures, fileName, 0, GL_CLAMP, GL_CLAMP, GL_LINEAR,
                                            GL_LINEAR));
}

void FEPanel3DButtonC::setPixmap(const QPixmap &pixmap)
{
    m_texture.release(m_panel->m_textures);
    m_pixmap = pixmap;
    if (m_panel->m_textures)
        m_texture.set(createTextureFromPixmap(*m_panel->m_textures, pixmap, 0, GL_CLAMP, GL_CLAMP, GL_LINEAR,
                                              GL_LINEAR));
}

GLTextureInfo *FEPanel3DButtonC::texture() const
{
    return m_texture.resolve(m_panel->m_textures);
}

GLTextureInfo *FEPanel3DButtonC::toolTipTexture() const
{
    return m_toolTipTexture.resolve(m_panel->m_textures);
}

void FEPanel3DButtonC::renderToolTip()
{
    if (m_toolTipPixmap.isNull() || m_toolTipText != m_renderedText) {
        QSize size;
        QLabel *label = createToolTipLabel(m_toolTipText, Qt::white, Qt::white, &size);
        label->resize(size);
        m_toolTipPixmap = QPixmap(size);
        m_toolTipPixmap.fill(Qt::transparent);
        label->render(&m_toolTipPixmap, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        delete label;
        m_renderedText = m_toolTipText;
        m_toolTipTexture.release(m_panel->m_textures);
    }
    if (!toolTipTexture() && m_panel->m_textures)
        m_toolTipTexture.set(createTextureFromPixmap(*m_panel->m_textures, m_toolTipPixmap, -1, GL_CLAMP, GL_CLAMP,
                                                     GL_LINEAR, GL_LINEAR));
}

void FEPanel3DButtonC::draw(float scale, float x, float)
{
    if (!m_panel->m_enabled)
        return;
    const float depth = m_panel->m_depth;
    if (m_toolTipShown && !m_toolTipText.isEmpty())
        renderToolTip();

    PColor color = faded(m_current, m_panel->m_visibility);
    const float w = float(m_width) * scale;
    const float h = float(m_height) * scale;

    if (m_toggle && m_checked) {
        // The pressed look: a darker field with an outline under the image.
        const float t = color.alphaF();
        color.setAlphaF(t * 0.7f);
        const PColor panelColor(m_panel->m_current.redF(), m_panel->m_current.greenF(),
                                m_panel->m_current.blueF(), t);
        glDisable(GL_TEXTURE_2D);
        glColor(panelColor, 0.6f);
        glBegin(GL_QUADS);
        glVertex3f(0, 0, depth);
        glVertex3f(0, h, depth);
        glVertex3f(w, h, depth);
        glVertex3f(w, 0, depth);
        glEnd();
        smoothLines();
        glColor(panelColor, 0.3f);
        glBegin(GL_LINE_LOOP);
        glVertex3f(0, 0, depth);
        glVertex3f(0, h, depth);
        glVertex3f(w, h, depth);
        glVertex3f(w, 0, depth);
        glEnd();
    }

    float s = 1, t = 1;
    if (GLTextureInfo *tex = texture()) {
        beginTexturing(tex->id);
        if (!m_stretchTexture && tex->textureWidth > 0 && tex->textureHeight > 0) {
            s = float(m_width) / float(tex->textureWidth);
            t = float(m_height) / float(tex->textureHeight);
        }
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    glColor(color);
    texturedQuad(0, 0, w, h, depth, s, t);

    GLTextureInfo *tip = m_toolTipShown ? toolTipTexture() : nullptr;
    if (tip) {
        const float imageW = float(tip->imageWidth);
        const float imageH = float(tip->imageHeight);
        float x0 = (w - imageW) * 0.5f;
        // Kept inside the viewport.
        if (x + x0 + imageW > float(m_panel->m_viewportWidth))
            x0 = float(m_panel->m_viewportWidth) - imageW - x;
        if (x + x0 < 0)
            x0 = -x;
        x0 = float(int(x0));
        // Above the button; below it on a panel at the top of the window.
        const float top = m_panel->m_alignV == FEPanel3DC::Top ? 0.0f : float(int(h + imageH));
        beginTexturing(tip->id);
        glColor(color);
        texturedQuad(x0, top - float(tip->textureHeight), x0 + float(tip->textureWidth), top, depth);
    }
    glDisable(GL_TEXTURE_2D);
}

bool FEPanel3DButtonC::step(float dt)
{
    if (!m_panel->m_enabled)
        return false;
    const float p = m_panel->m_hoverProgress;
    const bool panelHovered = m_panel->m_hovered;
    const bool panelFading = m_panel->m_hoverFading;
    bool repaint = false;

    if (!m_fading && !panelFading)
        m_ownFade = false;

    if (m_hovered && m_fading) {
        m_highlightProgress += dt / m_panel->m_highlightTime;
        if (m_highlightProgress >= 1) {
            m_highlightProgress = 1;
            m_fading = false;
        }
        m_current = lerp(m_fadeFrom, m_highlight, m_highlightProgress);
        repaint = true;
    } else if (!m_ownFade && panelHovered && panelFading) {
        m_current = lerp(m_panelFadeFrom, m_panelColor, p);
        repaint = true;
    } else if (!m_ownFade && !panelHovered && panelFading) {
        m_current = lerp(m_panelFadeFrom, m_idle, 1 - p);
        repaint = true;
    } else if (!m_hovered && m_fading) {
        m_highlightProgress -= dt / m_panel->m_fadeTime;
        if (m_highlightProgress <= 0) {
            m_highlightProgress = 0;
            m_fading = false;
        }
        m_current = lerp(m_fadeFrom, panelHovered ? m_panelColor : m_idle, 1 - m_highlightProgress);
        repaint = true;
    }

    if (m_hovered) {
        m_hoverTime += unsigned(dt);
        if (m_toolTipShown && m_hoverTime > 10000) {
            m_toolTipShown = false;
            repaint = true;
        } else if (m_hoverTime > 1000 && m_hoverTime < 10000 && !m_toolTipShown) {
            m_toolTipShown = true;
            repaint = true;
        }
    }
    return repaint;
}

// ------------------------------------------------------------------ FEPanel3DC

FEPanel3DC::FEPanel3DC(FEPanel3DInterfaceC *callback, FEAnimationManagerC *animations, GLTextureList *textures)
    : m_callback(callback), m_animations(animations), m_textures(textures)
{
}

FEPanel3DC::~FEPanel3DC()
{
    // The fade writes into this panel; it must not outlive it in the manager.
    if (m_animations)
        m_animations->removeAnimation(m_fadeId);
    qDeleteAll(m_buttons);
}

void FEPanel3DC::setOffset(float x, float y)
{
    m_offsetX = x;
    m_offsetY = y;
}

void FEPanel3DC::setAlignment(int horizontal, int vertical)
{
    m_alignH = horizontal;
    m_alignV = vertical;
}

void FEPanel3DC::setSpacing(int spacing)
{
    m_spacing = spacing;
}

void FEPanel3DC::setMargin(int margin)
{
    m_margin = margin;
}

void FEPanel3DC::setAutoScale(bool on)
{
    m_autoScale = on;
}

void FEPanel3DC::setColors(const PColor &out, const PColor &in)
{
    m_colorOut = out;
    m_colorIn = in;
    m_current = out;
}

void FEPanel3DC::setFadeTimes(float fadeMs, float highlightMs)
{
    m_fadeTime = fadeMs;
    m_highlightTime = highlightMs;
}

void FEPanel3DC::setDepth(float z)
{
    m_depth = z;
}

void FEPanel3DC::enable()
{
    m_enabled = true;
}

void FEPanel3DC::disable()
{
    m_enabled = false;
}

void FEPanel3DC::setVisibility(float visibility)
{
    m_visibility = qBound(0.0f, visibility, 1.0f);
}

void FEPanel3DC::startFade(float durationMs, bool reverse)
{
    if (m_animations) {
        m_animations->removeAnimation(m_fadeId);
        const double ms = std::isfinite(durationMs) ? qBound(0.0, double(durationMs), double(UINT32_MAX)) : 0.0;
        const PRefPtr<FEAnimationC> fade(new FEFloatAnimationC(&m_visibility));
        m_fadeId = m_animations->addAnimation(fade, uint32_t(ms), 0, reverse, false);
    } else {
        m_visibility = reverse ? 0.0f : 1.0f;
    }
    if (m_callback)
        m_callback->update();
}

void FEPanel3DC::getRect(double &x, double &y, double &width, double &height) const
{
    x = m_x;
    y = m_y;
    width = m_width;
    height = m_height;
}

void FEPanel3DC::setBackgroundImages(const QString &left, const QString &center, const QString &right)
{
    const QString files[3] = {left, center, right};
    for (int i = 0; i < 3; ++i) {
        m_backgroundFile[i] = files[i];
        m_background[i].set(m_textures ? createTextureFromFile(*m_textures, files[i], 0, GL_CLAMP_TO_EDGE, GL_CLAMP,
                                                               GL_LINEAR, GL_LINEAR)
                                       : nullptr);
    }
}

FEPanel3DButtonC *FEPanel3DC::addButton(int id)
{
    FEPanel3DButtonC *button = new FEPanel3DButtonC(this, id);
    m_buttons.append(button);
    return button;
}

FEPanel3DButtonC *FEPanel3DC::findButton(int id) const
{
    for (FEPanel3DButtonC *b : m_buttons) {
        if (b->id() == id)
            return b;
    }
    return nullptr;
}

void FEPanel3DC::drawBackground(const PColor &color)
{
    GLTextureInfo *tex[3];
    for (int i = 0; i < 3; ++i)
        tex[i] = m_background[i].resolve(m_textures);
    const float w = m_width;
    const float h = m_height;
    if (tex[0] && tex[1] && tex[2]) {
        const float edges[4] = {0, h, w - h, w};
        glColor(color);
        for (int i = 0; i < 3; ++i) {
            beginTexturing(tex[i]->id);
            texturedQuad(edges[i], 0, edges[i + 1], h, m_depth);
        }
        glDisable(GL_TEXTURE_2D);
        return;
    }
    // Without images: a plain field with a light and a dark bevel.
    glColor(color);
    glBegin(GL_QUADS);
    glVertex3f(0, 0, m_depth);
    glVertex3f(0, h, m_depth);
    glVertex3f(w, h, m_depth);
    glVertex3f(w, 0, m_depth);
    glEnd();
    smoothLines();
    glColor(color, 1.66f);
    glBegin(GL_LINE_STRIP);
    glVertex3f(0, 0, m_depth);
    glVertex3f(0, h, m_depth);
    glVertex3f(w, h, m_depth);
    glEnd();
    glColor(color, 0.66f);
    glBegin(GL_LINE_STRIP);
    glVertex3f(w, h, m_depth);
    glVertex3f(w, 0, m_depth);
    glVertex3f(0, 0, m_depth);
    glEnd();
}

void FEPanel3DC::draw(int viewportWidth, int viewportHeight)
{
    if (!m_enabled || m_visibility == 0)
        return;
    const PColor color = faded(m_current, m_visibility);
    m_viewportWidth = viewportWidth;
    m_viewportHeight = viewportHeight;
    const float vw = float(viewportWidth);
    const float vh = float(viewportHeight);

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, vw, 0, vh, -150, 150);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -80);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    float sum = 0;
    int tallest = 0;
    for (const FEPanel3DButtonC *b : std::as_const(m_buttons)) {
        sum += float(m_spacing + b->m_width);
        tallest = qMax(tallest, b->m_height);
    }
    m_width = float(2 * m_margin) + sum - float(m_spacing);
    m_height = float(2 * m_margin + tallest);
    if (m_autoScale) {
        m_scale = 1;
        if (m_width > 0.8f * vw) {
            m_scale = 0.8f * vw / m_width;
            m_width = 0.8f * vw;
            m_height = m_scale * float(2 * m_margin + tallest);
        }
    }

    auto place = [](int alignment, float offset, float viewport, float extent) {
        switch (alignment) {
        case Left:
            return offset + 2;
        case Center:
            return viewport * 0.5f + offset - extent * 0.5f;
        default:
            return viewport + offset - extent + 1;
        }
    };
    m_x = float(int(place(m_alignH, m_offsetX, vw, m_width)));
    m_y = float(int(place(m_alignV, m_offsetY, vh, m_height)));
    glTranslatef(m_x, m_y, 0);

    drawBackground(color);

    const int m = int(float(m_margin) * m_scale);
    glTranslatef(float(m), float(m), 0);
    float exact = 0;
    int whole = 0;
    for (FEPanel3DButtonC *b : std::as_const(m_buttons)) {
        glPushMatrix();
        int up = 0;
        if (b->m_height < tallest) {
            up = int(float(tallest - b->m_height) * m_scale * 0.5f);
            glTranslatef(0, float(up), 0);
        }
        if (b->m_toggle && m_callback)
            b->m_checked = m_callback->isButtonChecked(b);
        b->draw(m_scale, m_x + float(m + whole), m_y + float(m + up));
        glPopMatrix();

        const float advance = float(m_spacing + b->m_width) * m_scale;
        exact += advance;
        whole += int(advance);
        int step = int(advance);
        // Whole-pixel steps that fall more than a pixel behind catch up.
        if (exact - float(whole) > 1) {
            ++step;
            ++whole;
        }
        glTranslatef(float(step), 0, 0);
    }

    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
}

bool FEPanel3DC::step(float dt)
{
    if (!m_enabled)
        return false;
    bool repaint = false;
    for (FEPanel3DButtonC *b : std::as_const(m_buttons))
        repaint = b->step(dt) || repaint;
    if (!m_hoverFading)
        return repaint;
    if (m_hovered) {
        m_hoverProgress += dt / m_fadeTime;
        if (m_hoverProgress >= 1) {
            m_hoverProgress = 1;
            m_hoverFading = false;
        }
    } else {
        m_hoverProgress -= dt / m_fadeTime;
        if (m_hoverProgress <= 0) {
            m_hoverProgress = 0;
            m_hoverFading = false;
        }
    }
    m_current = lerp(m_colorOut, m_colorIn, m_hoverProgress);
    return true;
}

void FEPanel3DC::mouseMove(float x, float y)
{
    float bx = float(m_margin) * m_scale + m_x;
    for (FEPanel3DButtonC *b : std::as_const(m_buttons)) {
        const float w = float(b->m_width) * m_scale;
        const float h = float(b->m_height) * m_scale;
        const float y0 = float(m_margin) * m_scale + m_y + (m_height - float(2 * m_margin) - h) * 0.5f;
        const bool hit = bx <= x && x <= bx + w && y0 <= y && y <= y0 + h;
        b->m_hoverTime = 0;
        b->m_toolTipShown = false;
        if (hit != b->m_hovered) {
            b->m_hovered = hit;
            b->m_fadeFrom = b->m_current;
            b->m_ownFade = true;
            b->m_fading = true;
        }
        bx += float(m_spacing + b->m_width) * m_scale;
    }
    setHovered(x >= m_x && x <= m_x + m_width && y >= m_y && y <= m_y + m_height);
}

void FEPanel3DC::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_hoverFading = true;
    for (FEPanel3DButtonC *b : std::as_const(m_buttons)) {
        if (!b->m_hovered && !b->m_ownFade)
            b->m_panelFadeFrom = b->m_current;
    }
}

int FEPanel3DC::hoveredIndex() const
{
    int index = -1;
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons.at(i)->m_hovered)
            index = i;
    }
    return index;
}

bool FEPanel3DC::mousePress(int button, float, float)
{
    if (button != 0)
        return false;
    // The hover state of the last move decides, not the position.
    m_pressedIndex = hoveredIndex();
    return m_pressedIndex >= 0;
}

bool FEPanel3DC::mouseRelease(int button, float x, float y)
{
    mouseMove(x, y);
    if (button != 0)
        return false;
    const int index = hoveredIndex();
    const bool clicked = index >= 0 && index == m_pressedIndex;
    m_pressedIndex = -1;
    if (clicked && m_callback)
        m_callback->buttonClicked(m_buttons.at(index));
    return clicked;
}

void FEPanel3DC::forgetTextures()
{
    for (FEPanel3DButtonC *b : std::as_const(m_buttons)) {
        b->m_texture.set(nullptr);
        b->m_toolTipTexture.set(nullptr);
    }
    for (FEPanel3DTextureRef &ref : m_background)
        ref.set(nullptr);
}

void FEPanel3DC::reloadTextures()
{
    for (FEPanel3DButtonC *b : std::as_const(m_buttons)) {
        if (!b->m_pixmap.isNull())
            b->setPixmap(b->m_pixmap);
        else
            b->setImageFile(b->m_imageFile);
        // Made again at the next draw.
        b->m_toolTipTexture.release(m_textures);
    }
    for (FEPanel3DTextureRef &ref : m_background)
        ref.release(m_textures);
    setBackgroundImages(m_backgroundFile[0], m_backgroundFile[1], m_backgroundFile[2]);
}

QLabel *createToolTipLabel(const QString &text, const QColor &top, const QColor &bottom, QSize *size)
{
    QLabel *label = new QLabel(text);
    QLinearGradient gradient(0, 0, 0, label->sizeHint().height());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    QPalette palette = label->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(gradient));
    palette.setBrush(QPalette::All, QPalette::WindowText, QBrush(Qt::black, Qt::SolidPattern));
    label->setPalette(palette);
    label->setBackgroundRole(QPalette::Window);
    label->setForegroundRole(QPalette::WindowText);
    label->setLineWidth(1);
    label->setMidLineWidth(0);
    label->setFrameStyle(QFrame::Panel | QFrame::Plain);
    if (size)
        *size = label->sizeHint();
    return label;
}
