#include <QApplication>

#include "app/About.h"
#include "app/LeakCheck.h"
#include "app/MainForm.h"
#include "app/Splash.h"
#include "scene/GLSceneViewer.h"

int main(int argc, char* argv[]) {
    TGLSceneViewer::SetDefaultSurfaceFormat();

    QApplication Application(argc, argv);
    int Result = 0;
    {
        TSplashScreen SplashScreen;
        SplashScreen.ShowNow();

        // No display name: Qt would append it to every window title ("About — Ruvo").
        QApplication::setApplicationName(QStringLiteral("Ruvo"));

        TRuvo1 Ruvo1;
        Ruvo1.AboutBox = new TAboutBox(&Ruvo1);
        Ruvo1.show();
        // Without a window manager the on-top hint does nothing; keep the splash in front.
        if (SplashScreen.isVisible()) SplashScreen.raise();

        Result = Application.exec();
    }
    CheckLeaksNow();
    return Result;
}
