#include "TavoOpenGL/FEPanel3DC.h"

#include "TavoGui/FEAnimationManagerC.h"

#include "PngTestSupport.h"

#include <QLabel>
#include <QOpenGLFramebufferObject>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class Owner : public FEPanel3DInterfaceC
{
public:
    void update() override { ++updates; }
    void buttonClicked(FEPanel3DButtonC *button) override { clicks.append(button->id()); }
    bool isButtonChecked(FEPanel3DButtonC *button) override { return checked.contains(button->id()); }

    int updates = 0;
    QList<int> clicks;
    QSet<int> checked;
};

const PColor Blue(0, 0, 1, 0);
const PColor Green(0, 1, 0, 0);
const PColor White(1, 1, 1, 0);
const PColor Yellow(1, 1, 0, 0);

QPixmap solid(Qt::GlobalColor color)
{
    QPixmap p(32, 32);
    p.fill(color);
    return p;
}

class PanelTest : public PngTest::GLContextTest
{
protected:
    static constexpr int W = 200;
    static constexpr int H = 100;

    void SetUp() override
    {
        GLContextTest::SetUp();
        if (HasFatalFailure())
            return;
        fbo = std::make_unique<QOpenGLFramebufferObject>(W, H);
        ASSERT_TRUE(fbo->bind());
        glViewport(0, 0, W, H);
        panel = std::make_unique<FEPanel3DC>(&owner, nullptr, &textures);
        panel->setColors(Blue, Green);
        panel->enable();
        panel->setVisibility(1);
    }
    void TearDown() override
    {
        panel.reset();
        deleteAllTextures(textures);
        fbo.reset();
        GLContextTest::TearDown();
    }
    // Two 32-pixel image buttons, red and green.
    void addTwoButtons()
    {
        FEPanel3DButtonC *a = panel->addButton(1);
        a->setSize(32, 32, true);
        a->setColors(White, White, Yellow);
        a->setPixmap(solid(Qt::red));
        FEPanel3DButtonC *b = panel->addButton(2);
        b->setSize(32, 32, true);
        b->setColors(White, White, Yellow);
        b->setPixmap(solid(Qt::green));
    }
    QImage frame()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        panel->draw(W, H);
        return fbo->toImage().convertToFormat(QImage::Format_RGB32);
    }
    // GL window coordinates (origin bottom left).
    static QColor at(const QImage &img, int x, int y) { return QColor(img.pixel(x, H - 1 - y)); }

    Owner owner;
    GLTextureList textures;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
    std::unique_ptr<FEPanel3DC> panel;
};

} // namespace

TEST_F(PanelTest, DrawsButtonsOverItsBackground)
{
    addTwoButtons();
    const QImage img = frame();
    double x, y, w, h;
    panel->getRect(x, y, w, h);
    // 2 * 3 + 2 * (2 + 32) - 2 wide, 2 * 3 + 32 high, centred, 2 pixels up.
    EXPECT_EQ(w, 72);
    EXPECT_EQ(h, 38);
    EXPECT_EQ(x, 64);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(at(img, 70, 20), QColor(Qt::red));
    EXPECT_EQ(at(img, 120, 20), QColor(Qt::green));
    EXPECT_EQ(at(img, 100, 20), QColor(Qt::blue)); // between the buttons
    EXPECT_EQ(at(img, 10, 10), QColor(Qt::black)); // outside the panel
    EXPECT_EQ(textures.size(), 2);

    // Invisible or disabled panels draw nothing.
    panel->setVisibility(0);
    EXPECT_EQ(at(frame(), 70, 20), QColor(Qt::black));
    panel->setVisibility(1);
    panel->disable();
    EXPECT_EQ(at(frame(), 70, 20), QColor(Qt::black));
}

TEST_F(PanelTest, LayoutScalesAndAligns)
{
    frame(); // no buttons
    double x, y, w, h;
    panel->getRect(x, y, w, h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 6);

    for (int i = 0; i < 10; ++i)
        panel->addButton(i)->setSize(32, 32, true);
    glViewport(0, 0, 300, H);
    panel->draw(300, H);
    panel->getRect(x, y, w, h);
    EXPECT_FLOAT_EQ(float(w), 240);
    EXPECT_FLOAT_EQ(float(h), 38.0f * 240 / 344);
    EXPECT_FLOAT_EQ(panel->scale(), 240.0f / 344);

    panel->setAutoScale(false);
    panel->setAlignment(FEPanel3DC::Right, FEPanel3DC::Top);
    panel->draw(800, 600);
    panel->getRect(x, y, w, h);
    EXPECT_EQ(x, int(800 - w + 1));
    EXPECT_EQ(y, int(600 - h + 1));
}

TEST_F(PanelTest, ClicksNeedPressAndReleaseOnOneButton)
{
    addTwoButtons();
    frame();
    panel->mouseMove(70, 20);
    EXPECT_TRUE(panel->isHovered());
    EXPECT_TRUE(panel->mousePress(0, 70, 20));
    EXPECT_FALSE(panel->mouseRelease(0, 120, 20)); // moved to the other button
    EXPECT_TRUE(owner.clicks.isEmpty());

    panel->mouseMove(70, 20);
    EXPECT_TRUE(panel->mousePress(0, 70, 20));
    EXPECT_FALSE(panel->mouseRelease(1, 70, 20)); // the right button keeps the press
    EXPECT_TRUE(panel->mouseRelease(0, 70, 20));
    EXPECT_EQ(owner.clicks, QList<int>{1});

    // A press outside every button is not taken.
    panel->mouseMove(10, 10);
    EXPECT_FALSE(panel->isHovered());
    EXPECT_FALSE(panel->mousePress(0, 10, 10));
    EXPECT_FALSE(panel->mousePress(1, 70, 20));
}

TEST_F(PanelTest, HoverFadesAndTooltipTiming)
{
    addTwoButtons();
    FEPanel3DButtonC *a = panel->findButton(1);
    FEPanel3DButtonC *b = panel->findButton(2);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(panel->findButton(9), nullptr);
    a->setToolTip(QStringLiteral("Vorderansicht"));
    frame();

    panel->mouseMove(70, 20);
    EXPECT_TRUE(panel->step(250));
    EXPECT_EQ(panel->currentColor().greenF(), 1.0f); // faded in
    EXPECT_EQ(a->currentColor().blueF(), 0.0f);      // highlight reached
    EXPECT_FALSE(a->isToolTipShown());

    EXPECT_FALSE(panel->step(750)); // all fades done, the tooltip not yet due
    EXPECT_FALSE(a->isToolTipShown()); // 1000 ms
    EXPECT_TRUE(panel->step(1));
    EXPECT_TRUE(a->isToolTipShown()); // 1001 ms

    // The shown label becomes a texture at the next draw; a new text renders
    // a new one.
    frame();
    ASSERT_NE(a->toolTipTexture(), nullptr);
    const int shortWidth = a->toolTipTexture()->imageWidth;
    EXPECT_GT(shortWidth, 0);
    const int count = textures.size();
    a->setToolTip(QStringLiteral("Rückansicht und mehr"));
    frame();
    ASSERT_NE(a->toolTipTexture(), nullptr);
    EXPECT_GT(a->toolTipTexture()->imageWidth, shortWidth);
    EXPECT_EQ(textures.size(), count);

    panel->step(8999);
    EXPECT_TRUE(a->isToolTipShown()); // 10000 ms
    panel->step(1);
    EXPECT_FALSE(a->isToolTipShown()); // 10001 ms

    // Leaving fades back to the idle colours.
    panel->mouseMove(10, 10);
    for (int i = 0; i < 20; ++i)
        panel->step(25);
    EXPECT_EQ(panel->currentColor().blueF(), 1.0f);
    EXPECT_EQ(a->currentColor().blueF(), 1.0f);
    EXPECT_FALSE(panel->step(25)); // nothing moves any more
}

TEST_F(PanelTest, TogglesAskTheOwner)
{
    addTwoButtons();
    FEPanel3DButtonC *a = panel->findButton(1);
    a->setToggle(true);
    owner.checked.insert(1);
    frame();
    EXPECT_TRUE(a->isChecked());
    EXPECT_FALSE(panel->findButton(2)->isChecked());
    owner.checked.clear();
    frame();
    EXPECT_FALSE(a->isChecked());
}

TEST_F(PanelTest, TexturesFollowTheOwnersList)
{
    addTwoButtons();
    FEPanel3DButtonC *a = panel->findButton(1);
    // A missing image leaves the button untextured: drawn in its colour.
    a->setImageFile(QStringLiteral("/no/such/image.png"));
    EXPECT_EQ(a->texture(), nullptr);
    EXPECT_EQ(textures.size(), 1);
    EXPECT_EQ(at(frame(), 70, 20), QColor(Qt::white));

    // The owner deleted every texture: the panel never uses the freed
    // records, forgets them and makes them again.
    deleteAllTextures(textures);
    FEPanel3DButtonC *b = panel->findButton(2);
    EXPECT_EQ(b->texture(), nullptr);
    frame(); // draws untextured instead of reading freed records
    panel->forgetTextures();
    panel->reloadTextures();
    ASSERT_NE(b->texture(), nullptr);
    EXPECT_EQ(at(frame(), 120, 20), QColor(Qt::green));

    panel.reset();
    EXPECT_TRUE(textures.isEmpty());
}

TEST_F(PanelTest, ImageBackgroundWithCaps)
{
    PngTest::Spec spec;
    spec.width = 4;
    spec.height = 4;
    spec.rows = PngTest::fill(4, 4, QByteArray("\xff\x00\xff", 3));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cap.png"));
    PngTest::writeFile(file, PngTest::makePng(spec));
    panel->setColors(White, White);
    panel->setBackgroundImages(file, file, file);
    EXPECT_EQ(textures.size(), 3);
    addTwoButtons();
    const QImage img = frame();
    EXPECT_EQ(at(img, 100, 20), QColor(Qt::magenta));
    EXPECT_EQ(at(img, 65, 20), QColor(Qt::magenta)); // left cap
}

TEST(ToolTipLabel, GradientBackgroundAndBlackText)
{
    QSize size;
    std::unique_ptr<QLabel> label(createToolTipLabel(QStringLiteral("Hinweis"), Qt::white, Qt::gray, &size));
    EXPECT_EQ(size, label->sizeHint());
    EXPECT_EQ(label->frameStyle(), int(QFrame::Panel | QFrame::Plain));
    EXPECT_EQ(label->palette().brush(QPalette::Active, QPalette::WindowText).color(), QColor(Qt::black));
    EXPECT_EQ(label->palette().brush(QPalette::Inactive, QPalette::Window).style(), Qt::LinearGradientPattern);
}

TEST(PanelFadeTest, FadeDrivesVisibilityToItsEndThroughTheManager)
{
    Owner owner;
    GLTextureList textures;
    FEAnimationManagerC manager;
    FEPanel3DC panel(&owner, &manager, &textures);
    EXPECT_EQ(panel.visibility(), 0.0f);

    panel.startFade(2500, false);
    EXPECT_EQ(owner.updates, 1);
    EXPECT_EQ(manager.count(), 1);
    EXPECT_TRUE(manager.advance(1000));
    EXPECT_EQ(panel.visibility(), 0.0f);
    EXPECT_TRUE(manager.advance(2250));
    EXPECT_FLOAT_EQ(panel.visibility(), 0.5f);
    EXPECT_TRUE(manager.advance(3500));
    EXPECT_EQ(panel.visibility(), 1.0f);
    EXPECT_EQ(manager.count(), 0);
    EXPECT_FALSE(manager.advance(3525)); // idle: no repaint

    // Fading out; a second fade replaces the one under way.
    panel.startFade(1000, true);
    EXPECT_TRUE(manager.advance(4000));
    EXPECT_EQ(panel.visibility(), 1.0f);
    panel.startFade(100, true);
    EXPECT_EQ(manager.count(), 1);
    manager.advance(5000);
    manager.advance(5100);
    EXPECT_EQ(panel.visibility(), 0.0f);
    EXPECT_EQ(manager.count(), 0);
}

TEST(PanelFadeTest, PanelGoneOrNoManager)
{
    Owner owner;
    GLTextureList textures;
    FEAnimationManagerC manager;
    {
        FEPanel3DC panel(&owner, &manager, &textures);
        panel.startFade(2500, false);
        manager.advance(0);
    }
    // The panel took its fade with it: nothing writes into freed memory.
    EXPECT_EQ(manager.count(), 0);
    EXPECT_FALSE(manager.advance(1000));

    FEPanel3DC alone(&owner, nullptr, &textures);
    alone.startFade(2500, false);
    EXPECT_EQ(alone.visibility(), 1.0f);
    alone.startFade(2500, true);
    EXPECT_EQ(alone.visibility(), 0.0f);
}
