#include <QApplication>
#include <gtest/gtest.h>

#include "TestSupport.h"

int main(int argc, char **argv)
{
    // Settings and user data of a test run never touch the real home.
    horalux::test::isolateEnvironment();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
