#pragma once
// The QApplication of the framework's Qt tools: the organisation and
// application names their settings are stored under, Qt's library path next
// to the executable, and the high-DPI set-up that must run before the
// application object exists.
//
// GUI thread only.

#include <QApplication>

namespace VqQtComponents
{
    class VqQtApplication : public QApplication
    {
        Q_OBJECT
    public:
        VqQtApplication(int& argc, char** argv);

        //! Call before constructing the application: Qt reads these attributes at start-up.
        static void InitializeDpiScaling();
    };
} // namespace VqQtComponents
