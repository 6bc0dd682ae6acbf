// One QApplication for the widget tests that need a real window system (the X11
// selection clipboard): on an X server of their own, whatever QT_QPA_PLATFORM says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <QApplication>

#include "platform/testing/VirtualDisplay.h"

namespace {

class X11ApplicationEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        m_display = std::make_unique<tripora::testing::VirtualDisplay>(1024, 768);
        ASSERT_TRUE(m_display->started()) << "Xvfb did not start";
        setenv("DISPLAY", m_display->name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override {
        m_app.reset();
        m_display.reset();
    }

private:
    int m_argc = 1;
    char m_name[17] = "widgets_x11_test";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<tripora::testing::VirtualDisplay> m_display;
    std::unique_ptr<QApplication> m_app;
};

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new X11ApplicationEnvironment);

}  // namespace
