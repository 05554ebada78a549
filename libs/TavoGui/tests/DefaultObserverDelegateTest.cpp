#include "TavoGui/tools/DefaultObserverDelegate.h"
#include "TavoGui/tools/PWorkingDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

QWidget *g_mainWindow = nullptr;

QWidget *testParentWindow()
{
    return g_mainWindow;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

class DefaultObserverDelegateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(800, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        g_mainWindow = &window;
        delegate.setParentWindowFinder(&testParentWindow);
        delegate.registerObserver(PProgressObserverBase::ThisThread);
    }
    void TearDown() override { g_mainWindow = nullptr; }

    PWorkingDialog *dialog() const { return delegate.workingDialog(); }
    QString label() const { return dialog() ? dialog()->textLabel()->text() : QString(); }

    QWidget window;
    DefaultObserverDelegate delegate;
};

} // namespace

TEST_F(DefaultObserverDelegateTest, NoVisibleParentWindowShowsNothing)
{
    window.hide();
    PProgress p(0, 10, 1, true);
    EXPECT_EQ(dialog(), nullptr);
    p.setText(QStringLiteral("ignored"));
    p.setValue(5);
    bool flag = true;
    EXPECT_TRUE(delegate.isCanceled(flag, &p));
    EXPECT_TRUE(flag) << "the caller's flag stays untouched";
    EXPECT_FALSE(p.isCanceled());

    g_mainWindow = nullptr;
    PProgress q(QStringLiteral("no window at all"));
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(DefaultObserverDelegateTest, OutermostProgressOwnsTheDialog)
{
    {
        PProgress p(0, 10, 1, false);
        QPointer<PWorkingDialog> shown = dialog();
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_EQ(shown->parentWidget(), &window);
        EXPECT_EQ(shown->windowModality(), Qt::WindowModal);
        EXPECT_EQ(label(), QStringLiteral("Vorgang läuft..."));
        EXPECT_EQ(shown->bar()->minimum(), 0);
        EXPECT_EQ(shown->bar()->maximum(), 100);
        EXPECT_FALSE(shown->cancelButton()->isEnabled());

        p.setValue(4);
        EXPECT_EQ(shown->bar()->value(), 40);
        p.setText(QStringLiteral("Rechnen"));
        EXPECT_EQ(label(), QStringLiteral("Rechnen"));

        // Not cancellable: Escape is ignored and the event loop is not run.
        QTest::keyClick(shown, Qt::Key_Escape);
        EXPECT_TRUE(shown->isVisible());
        bool postedRan = false;
        QMetaObject::invokeMethod(&window, [&] { postedRan = true; }, Qt::QueuedConnection);
        EXPECT_FALSE(p.isCanceled());
        EXPECT_FALSE(postedRan);
        QCoreApplication::processEvents();
        EXPECT_TRUE(postedRan);
        p.finish();
        EXPECT_FALSE(shown) << "finishing the outermost progress deletes the dialog";
    }
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(DefaultObserverDelegateTest, CancelButtonIsNoticedAtTheNextQuery)
{
    PProgress p(0, 100, 1, true);
    ASSERT_TRUE(dialog());
    EXPECT_TRUE(dialog()->cancelButton()->isEnabled());
    EXPECT_FALSE(p.isCanceled());
    QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(p.isCanceled());
    EXPECT_TRUE(dialog()->isVisible()) << "the progress closes the dialog, not the button";
    EXPECT_FALSE(delegate.isCancelRequested());
    delegate.OnCancel();
    EXPECT_TRUE(delegate.isCancelRequested());
}

TEST_F(DefaultObserverDelegateTest, BarFollowsTheModes)
{
    struct Case {
        int mode;
        int maximum;
        bool cancel;
    } const cases[] = {
        {PProgress::Range, 100, false},
        {PProgress::Text, 0, false},
        {PProgress::AlternateText, 0, false},
        {PProgress::Text | PProgress::Cancelable, 0, true},
        {PProgress::Range | PProgress::Cancelable, 100, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        PProgress p(0, 100, 1, c.mode);
        ASSERT_TRUE(dialog());
        EXPECT_EQ(dialog()->bar()->minimum(), 0);
        EXPECT_EQ(dialog()->bar()->maximum(), c.maximum);
        EXPECT_EQ(dialog()->cancelButton()->isEnabled(), c.cancel);
    }
    // A mode of no known kind keeps the bar's range.
    PProgress outer(QStringLiteral("busy"));
    PProgress odd(0, 100, 1, 0x85);
    EXPECT_EQ(dialog()->bar()->maximum(), 0);
    EXPECT_TRUE(dialog()->cancelButton()->isEnabled());
}

TEST_F(DefaultObserverDelegateTest, NestedProgressRestoresTheOuterText)
{
    PProgress outer(QStringLiteral("Baugruppe laden"));
    PWorkingDialog *shown = dialog();
    ASSERT_TRUE(shown);
    EXPECT_EQ(label(), QStringLiteral("Baugruppe laden"));
    EXPECT_EQ(shown->bar()->maximum(), 0);
    {
        PProgress inner(0, 5, 1, true);
        EXPECT_EQ(dialog(), shown) << "nested progresses reuse the dialog";
        EXPECT_EQ(shown->bar()->maximum(), 100);
        EXPECT_TRUE(shown->cancelButton()->isEnabled());
        inner.setText(QStringLiteral("Teil 1"));
        EXPECT_EQ(label(), QStringLiteral("Teil 1"));
        {
            PProgress innermost(QStringLiteral("Netz"));
            EXPECT_EQ(label(), QStringLiteral("Netz"));
        }
        EXPECT_EQ(label(), QStringLiteral("Teil 1"));
    }
    EXPECT_EQ(label(), QStringLiteral("Baugruppe laden"));
    EXPECT_EQ(shown->bar()->maximum(), 0);
    EXPECT_FALSE(shown->cancelButton()->isEnabled());
}

TEST_F(DefaultObserverDelegateTest, EqualPercentagesPaintOnce)
{
    PProgress p(0, 100, 1, false);
    ASSERT_TRUE(dialog());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog()));
    PaintCounter counter;
    dialog()->installEventFilter(&counter);
    p.setValue(10);
    const int afterFirst = counter.count;
    EXPECT_GT(afterFirst, 0) << "the dialog is painted without the event loop";
    p.setValue(10);
    EXPECT_EQ(counter.count, afterFirst);
    p.setValue(20);
    EXPECT_GT(counter.count, afterFirst);
    dialog()->removeEventFilter(&counter);
}

TEST_F(DefaultObserverDelegateTest, SwitchingOffAndOutsideDeletion)
{
    {
        PProgress p(0, 10, 1, false);
        ASSERT_TRUE(dialog());
        EXPECT_TRUE(delegate.setEnabled(false));
        EXPECT_EQ(dialog(), nullptr);
        p.setValue(5);
        EXPECT_FALSE(delegate.setEnabled(true));
    }
    delegate.setEnabled(false);
    {
        PProgress p(0, 10, 1, false);
        EXPECT_EQ(dialog(), nullptr) << "a switched-off delegate stays silent";
    }
    delegate.setEnabled(true);

    PProgress p(0, 10, 1, true);
    ASSERT_TRUE(dialog());
    delete dialog();
    EXPECT_EQ(dialog(), nullptr);
    p.setText(QStringLiteral("after"));
    p.setValue(3);
    EXPECT_FALSE(p.isCanceled());
}

TEST(PWorkingDialogTest, FormAndRejection)
{
    QWidget parent;
    parent.resize(1600, 400);
    PWorkingDialog dialog(&parent);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("DWorkingDialog"));
    EXPECT_EQ(dialog.textLabel()->objectName(), QStringLiteral("text"));
    EXPECT_EQ(dialog.bar()->objectName(), QStringLiteral("bar"));
    EXPECT_EQ(dialog.cancelButton()->objectName(), QStringLiteral("cancel"));
    EXPECT_EQ(dialog.cancelButton()->text(), QStringLiteral("Abbruch"));
    EXPECT_TRUE(dialog.textLabel()->wordWrap());
    const int screenQuarter = dialog.screen()->geometry().width() / 4;
    EXPECT_EQ(dialog.textLabel()->minimumWidth(), qMax(800, screenQuarter));

    dialog.show();
    dialog.cancelButton()->setEnabled(false);
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isCancelled());
    dialog.cancelButton()->setEnabled(true);
    dialog.cancelButton()->click();
    EXPECT_TRUE(dialog.isCancelled());
    EXPECT_TRUE(dialog.isVisible());
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}
