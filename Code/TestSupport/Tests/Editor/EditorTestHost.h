#pragma once
// The one Qt application of a UI test program. Every test that makes widgets
// starts it through EditorApplication() (or derives its fixture from
// EditorTest), so that all of them run under the same conditions: the
// "offscreen" platform (no display needed; QWidget::grab still renders text
// and pixels), Qt's test mode for the standard paths (settings and caches land
// in a throw-away location, never in the user's own), the Fusion style (so
// pixel checks do not depend on the desktop's theme) and the C locale.
//
// The application is made on first use, on the calling thread, which must be
// the thread that runs the tests; it ends after the last test of the program.
// Widgets a test makes must be gone by the end of that test.
//
// A test program that draws pictures for people (the README's screenshots) writes
// them only when it is started with "--write-pictures <folder>"; GoogleTest leaves
// that argument alone, and PicturesFolder() gives the folder.

#include <gtest/gtest.h>

#include <QPalette>
#include <QString>
#include <QWidget>

class QApplication;

namespace VqTest
{
    //! The test program's application, made on the first call.
    QApplication& EditorApplication();

    //! Ends the application now, for programs that run no tests (benchmarks): their Qt objects
    //! must be gone first. False when Qt animations still ran five seconds later. A later
    //! EditorApplication() starts a new one.
    bool EndEditorApplication();

    //! The folder named after "--write-pictures" on the test program's command line, or empty.
    QString PicturesFolder();

    //! Gives the widget the black base of the editor's dark theme, on which item views paint names white.
    inline void UseDarkBase(QWidget& widget)
    {
        QPalette dark = widget.palette();
        dark.setColor(QPalette::Base, Qt::black);
        widget.setPalette(dark);
    }

    //! Base fixture of widget tests: the application exists before the first test of the suite.
    class EditorTest : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite() { EditorApplication(); }
    };
} // namespace VqTest
