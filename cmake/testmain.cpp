// Common entry of the test programs. Programs of GUI libraries (NPO_TEST_GUI)
// get a QApplication, the others a QCoreApplication, so that non-GUI tests
// need no display.
#include <gtest/gtest.h>

#ifdef NPO_TEST_GUI
#include <QApplication>
typedef QApplication NpoTestApplication;
#else
#include <QCoreApplication>
typedef QCoreApplication NpoTestApplication;
#endif

int main(int argc, char **argv)
{
    NpoTestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
