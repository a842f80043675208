#include <QApplication>
#include <QSurfaceFormat>

#include "app/About.h"
#include "app/LeakCheck.h"
#include "app/MainForm.h"
#include "app/Splash.h"

int main(int argc, char* argv[]) {
    // The 3D view draws with fixed-function OpenGL: ask for a compatibility context before
    // the application exists, so every context shares this format.
    QSurfaceFormat Format;
    Format.setRenderableType(QSurfaceFormat::OpenGL);
    Format.setProfile(QSurfaceFormat::CompatibilityProfile);
    Format.setVersion(2, 1);
    Format.setDepthBufferSize(24);
    Format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    QSurfaceFormat::setDefaultFormat(Format);

    QApplication Application(argc, argv);
    int Result = 0;
    {
        TSplashScreen SplashScreen;
        SplashScreen.ShowNow();

        QApplication::setApplicationName(QStringLiteral("Ruvo"));
        QApplication::setApplicationDisplayName(QStringLiteral("Ruvo"));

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
