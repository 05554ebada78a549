#pragma once
// Overlay panels: a row of image buttons that a 3D pane draws with OpenGL
// over its scene, in window coordinates. The panel lays its buttons out,
// places itself by alignment and offset, fades in, highlights the button
// under the mouse with timed colour fades, shows a tooltip label after the
// mouse rests on a button, and reports clicks and asks for toggle states
// through FEPanel3DInterfaceC. Every image is a texture of the owner's
// texture list. Colours are PColor values whose fourth component is used as
// transparency (0 opaque, 1 invisible).
//
// GUI thread only, with the owner's GL context current for everything that
// makes, deletes or draws textures.

#include "TavoCore/qt/PColor.h"
#include "TavoOpenGL/GLTextureInfo.h"

#include <QList>
#include <QPixmap>
#include <QString>

class QLabel;
class FEAnimationManagerC;
class FEPanel3DC;
class FEPanel3DButtonC;

// A texture of the owner's list, valid only while its record is still in
// the list, so that a list cleared behind the panel's back leaves no freed
// record in use.
struct FEPanel3DTextureRef {
    GLTextureInfo *info = nullptr;
    GLuint id = 0;

    GLTextureInfo *resolve(const GLTextureList *list) const;
    void set(GLTextureInfo *texture);
    // Deletes the texture through the list.
    void release(GLTextureList *list);
};

// What the owning pane implements. The panel does not own it.
class FEPanel3DInterfaceC
{
public:
    // Repaint the owner.
    virtual void update() = 0;
    virtual void buttonClicked(FEPanel3DButtonC *button) = 0;
    virtual bool isButtonChecked(FEPanel3DButtonC *button) = 0;

protected:
    ~FEPanel3DInterfaceC() = default;
};

class FEPanel3DButtonC
{
public:
    ~FEPanel3DButtonC();

    void setSize(int width, int height, bool stretchTexture);
    void setToggle(bool toggle);
    void setColors(const PColor &idle, const PColor &panel, const PColor &highlight);
    void setToolTip(const QString &text);
    // Replace the button's texture (the old one is deleted through the
    // texture list); a missing image leaves the button untextured.
    void setImageFile(const QString &fileName);
    void setPixmap(const QPixmap &pixmap);

    int id() const { return m_id; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    bool isToggle() const { return m_toggle; }
    bool isChecked() const { return m_checked; }
    bool isHovered() const { return m_hovered; }
    bool isToolTipShown() const { return m_toolTipShown; }
    const PColor &currentColor() const { return m_current; }
    // The button image, or null.
    GLTextureInfo *texture() const;
    GLTextureInfo *toolTipTexture() const;

    // Called by the panel, with the model-view at the button's lower-left
    // corner and (x, y) its absolute position; x keeps the tooltip inside
    // the viewport.
    void draw(float scale, float x, float y);
    // True when a repaint is needed.
    bool step(float elapsedMs);

private:
    friend class FEPanel3DC;
    FEPanel3DButtonC(FEPanel3DC *panel, int id);
    FEPanel3DButtonC(const FEPanel3DButtonC &) = delete;
    FEPanel3DButtonC &operator=(const FEPanel3DButtonC &) = delete;

    void renderToolTip();

    FEPanel3DC *m_panel;
    int m_width = 16;
    int m_height = 16;
    bool m_stretchTexture = true;
    bool m_toggle = false;
    bool m_checked = false;
    PColor m_idle;
    PColor m_panelColor;
    PColor m_highlight;
    PColor m_fadeFrom;
    PColor m_panelFadeFrom;
    PColor m_current;
    FEPanel3DTextureRef m_texture;
    bool m_hovered = false;
    float m_highlightProgress = 0;
    bool m_fading = false;
    bool m_ownFade = false;
    int m_id;
    QString m_imageFile;
    QPixmap m_pixmap;
    unsigned m_hoverTime = 0;
    bool m_toolTipShown = false;
    QString m_toolTipText;
    QString m_renderedText;
    QPixmap m_toolTipPixmap;
    FEPanel3DTextureRef m_toolTipTexture;
};

class FEPanel3DC
{
public:
    enum Alignment { Left = 0, Center = 1, Right = 2 };
    enum VerticalAlignment { Bottom = 0, Middle = 1, Top = 2 };

    // The callback, the animation manager and the texture list must outlive
    // the panel.
    FEPanel3DC(FEPanel3DInterfaceC *callback, FEAnimationManagerC *animations, GLTextureList *textures);
    // Deletes the buttons (and their textures) and stops a running fade.
    ~FEPanel3DC();
    FEPanel3DC(const FEPanel3DC &) = delete;
    FEPanel3DC &operator=(const FEPanel3DC &) = delete;

    void setOffset(float x, float y);
    void setAlignment(int horizontal, int vertical);
    void setSpacing(int spacing);
    void setMargin(int margin);
    void setAutoScale(bool on);
    void setColors(const PColor &out, const PColor &in);
    void setFadeTimes(float fadeMs, float highlightMs);
    void setDepth(float z);
    void enable();
    void disable();
    bool isEnabled() const { return m_enabled; }
    bool isHovered() const { return m_hovered; }
    // The fade-in factor; 0 hides the panel. The animation manager drives it
    // when the pane starts the fade.
    void setVisibility(float visibility);
    float visibility() const { return m_visibility; }
    // Drives the visibility from 0 to 1 (reverse: 1 to 0) over the duration
    // through the animation manager, replacing a fade still under way, and
    // asks the owner to repaint. Without a manager the visibility takes its
    // end value at once.
    void startFade(float durationMs, bool reverse);
    float scale() const { return m_scale; }
    const PColor &currentColor() const { return m_current; }

    // x, y, width and height of the last drawn panel.
    void getRect(double &x, double &y, double &width, double &height) const;

    // Left cap, stretched centre and right cap; the old textures are not
    // deleted here.
    void setBackgroundImages(const QString &left, const QString &center, const QString &right);

    FEPanel3DButtonC *addButton(int id);
    QList<FEPanel3DButtonC *> buttons() const { return m_buttons; }
    FEPanel3DButtonC *findButton(int id) const;

    void draw(int viewportWidth, int viewportHeight);
    // Advances fades and tooltips; true when a repaint is needed.
    bool step(float elapsedMs);
    // Window pixels, origin at the bottom left; button 0 is the left button.
    void mouseMove(float x, float y);
    bool mousePress(int button, float x, float y);
    bool mouseRelease(int button, float x, float y);
    void setHovered(bool hovered);

    // For when the texture list's textures were already deleted.
    void forgetTextures();
    void reloadTextures();

private:
    friend class FEPanel3DButtonC;
    int hoveredIndex() const;
    void drawBackground(const PColor &color);

    int m_viewportWidth = 0;
    int m_viewportHeight = 0;
    float m_offsetX = 0;
    float m_offsetY = 0;
    float m_depth = 0;
    int m_alignH = Center;
    int m_alignV = Bottom;
    int m_spacing = 2;
    int m_margin = 3;
    float m_width = 0;
    float m_height = 0;
    float m_x = 0;
    float m_y = 0;
    float m_scale = 1.0f;
    PColor m_colorOut;
    PColor m_colorIn;
    PColor m_current;
    FEPanel3DTextureRef m_background[3];
    QString m_backgroundFile[3];
    bool m_hovered = false;
    float m_hoverProgress = 0;
    float m_visibility = 0;
    bool m_hoverFading = false;
    bool m_autoScale = true;
    float m_fadeTime = 250;
    float m_highlightTime = 25;
    bool m_enabled = false;
    int m_pressedIndex = -1;
    // The id of the fade animation in the manager, -1 before the first fade.
    int m_fadeId = -1;
    FEPanel3DInterfaceC *m_callback;
    FEAnimationManagerC *m_animations;
    GLTextureList *m_textures;
    QList<FEPanel3DButtonC *> m_buttons;
};

// A label with a vertical gradient background, black text and a plain
// one-pixel frame; size gets its size hint. The caller owns the label.
QLabel *createToolTipLabel(const QString &text, const QColor &top, const QColor &bottom, QSize *size);
