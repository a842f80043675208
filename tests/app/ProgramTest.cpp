#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QMargins>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <xcb/xcb.h>

namespace {

template <typename T>
using TReply = std::unique_ptr<T, decltype(&std::free)>;

// Talks to the X server like a window manager would: finds the program's window and asks it to
// close.
class TXConnection {
public:
    TXConnection() : Connection(xcb_connect(nullptr, nullptr)) {
        Root = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data->root;
    }
    ~TXConnection() { xcb_disconnect(Connection); }
    bool Ok() const { return xcb_connection_has_error(Connection) == 0; }

    xcb_atom_t Atom(const char* Name) {
        TReply<xcb_intern_atom_reply_t> Reply(
            xcb_intern_atom_reply(Connection,
                                  xcb_intern_atom(Connection, 0, std::strlen(Name), Name), nullptr),
            &std::free);
        return Reply ? Reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // The title a window manager shows: _NET_WM_NAME where set, else WM_NAME.
    std::string Title(xcb_window_t Window) {
        const std::string Shown = Text(Window, Atom("_NET_WM_NAME"));
        return Shown.empty() ? Text(Window, XCB_ATOM_WM_NAME) : Shown;
    }

    std::string Text(xcb_window_t Window, xcb_atom_t Property) {
        TReply<xcb_get_property_reply_t> Reply(
            xcb_get_property_reply(Connection,
                                   xcb_get_property(Connection, 0, Window, Property,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                   nullptr),
            &std::free);
        if (!Reply) return {};
        return std::string(static_cast<const char*>(xcb_get_property_value(Reply.get())),
                           xcb_get_property_value_length(Reply.get()));
    }

    // The first mapped window with this title, at the top level or inside the frame a
    // window manager put around it.
    std::optional<xcb_window_t> FindWindow(const std::string& WantedTitle) {
        return FindIn(Root, WantedTitle, 2);
    }

    // In root coordinates, without the window manager's frame.
    QRect Geometry(xcb_window_t Window) {
        TReply<xcb_get_geometry_reply_t> Reply(
            xcb_get_geometry_reply(Connection, xcb_get_geometry(Connection, Window), nullptr),
            &std::free);
        if (!Reply) return {};
        TReply<xcb_translate_coordinates_reply_t> Origin(
            xcb_translate_coordinates_reply(
                Connection, xcb_translate_coordinates(Connection, Window, Root, 0, 0), nullptr),
            &std::free);
        if (!Origin) return {};
        return QRect(Origin->dst_x, Origin->dst_y, Reply->width, Reply->height);
    }

    // What the window manager's frame adds on each side (_NET_FRAME_EXTENTS): left, right,
    // top, bottom; none without a window manager.
    QMargins FrameExtents(xcb_window_t Window) {
        TReply<xcb_get_property_reply_t> Reply(
            xcb_get_property_reply(
                Connection,
                xcb_get_property(Connection, 0, Window, Atom("_NET_FRAME_EXTENTS"),
                                 XCB_ATOM_CARDINAL, 0, 4),
                nullptr),
            &std::free);
        if (!Reply || xcb_get_property_value_length(Reply.get()) != 16) return {};
        const auto* E = static_cast<const uint32_t*>(xcb_get_property_value(Reply.get()));
        return QMargins(int(E[0]), int(E[2]), int(E[1]), int(E[3]));
    }

    void RequestClose(xcb_window_t Window) {
        xcb_client_message_event_t Message{};
        Message.response_type = XCB_CLIENT_MESSAGE;
        Message.format = 32;
        Message.window = Window;
        Message.type = Atom("WM_PROTOCOLS");
        Message.data.data32[0] = Atom("WM_DELETE_WINDOW");
        Message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(Connection, 0, Window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&Message));
        xcb_flush(Connection);
    }

private:
    std::optional<xcb_window_t> FindIn(xcb_window_t Parent, const std::string& WantedTitle,
                                       int Depth) {
        TReply<xcb_query_tree_reply_t> Tree(
            xcb_query_tree_reply(Connection, xcb_query_tree(Connection, Parent), nullptr),
            &std::free);
        if (!Tree) return {};
        const xcb_window_t* Children = xcb_query_tree_children(Tree.get());
        for (int I = 0; I < xcb_query_tree_children_length(Tree.get()); ++I) {
            TReply<xcb_get_window_attributes_reply_t> Attributes(
                xcb_get_window_attributes_reply(
                    Connection, xcb_get_window_attributes(Connection, Children[I]), nullptr),
                &std::free);
            if (!Attributes || Attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            if (Title(Children[I]) == WantedTitle) return Children[I];
            if (Depth > 1)
                if (auto Found = FindIn(Children[I], WantedTitle, Depth - 1)) return Found;
        }
        return {};
    }

    xcb_connection_t* Connection;
    xcb_window_t Root;
};

// Gives the window the focus and types the key, as the X server's keyboard would: through
// the window manager when one runs, else straight to the window.
int PressKey(xcb_window_t Window, const char* Key) {
    int Result = 1;
    for (const char* Focus : {"windowactivate", "windowfocus"}) {
        Result = QProcess::execute(QStringLiteral("xdotool"),
                                   {QLatin1String(Focus), QStringLiteral("--sync"),
                                    QString::number(Window), QStringLiteral("key"),
                                    QLatin1String(Key)});
        if (Result == 0) break;
    }
    return Result;
}

bool IsBlack(QRgb Pixel) {
    return qRed(Pixel) < 16 && qGreen(Pixel) < 16 && qBlue(Pixel) < 16;
}

TEST(Program, StartsWithMenuBarAndBlackViewAndClosesCleanly) {
    TXConnection X;
    ASSERT_TRUE(X.Ok());
    QProcess Ruvo;
    Ruvo.setProcessChannelMode(QProcess::ForwardedChannels);
    // In AddressSanitizer builds the leak checker's scan of the GL driver's dynamic TLS crashes
    // now and then (a fault of the sanitizer runtime, not of the program); leave that TLS out.
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    const QString AsanOptions = Environment.value(QStringLiteral("ASAN_OPTIONS"));
    Environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       AsanOptions + (AsanOptions.isEmpty() ? "" : ":") +
                           QStringLiteral("intercept_tls_get_addr=0"));
    Ruvo.setProcessEnvironment(Environment);
    Ruvo.start(QStringLiteral(RUVO_BIN_DIR "/ruvo"), {});
    ASSERT_TRUE(Ruvo.waitForStarted(10000));

    std::optional<xcb_window_t> Window;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (Window = X.FindWindow("Ruvo")).has_value(); }, 20000))
        << "no window titled Ruvo";
    // Give the program time to paint its window and the first frame of the view.
    QTest::qWait(1500);
    const QRect Frame = X.Geometry(*Window);
    EXPECT_EQ(Frame.size(), QSize(648, 526));
    // Centred; a window manager's frame may shift it by the frame's own size.
    const QRect Screen = QGuiApplication::primaryScreen()->geometry();
    const QMargins Extents = X.FrameExtents(*Window);
    EXPECT_NEAR(Frame.center().x(), Screen.center().x(), 2 + Extents.left() + Extents.right());
    EXPECT_NEAR(Frame.center().y(), Screen.center().y(), 2 + Extents.top() + Extents.bottom());

    const QImage Shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ASSERT_FALSE(Shot.isNull());
    const auto At = [&](int X, int Y) { return Shot.pixel(Frame.x() + X, Frame.y() + Y); };
    // The menu bar along the top: light, with dark text on it.
    int Light = 0, Dark = 0;
    for (int Px = 2; Px < 200; ++Px) {
        const int Grey = qGray(At(Px, 10));
        Light += Grey > 150;
        Dark += Grey < 100;
    }
    EXPECT_GT(Light, 120) << "menu bar background";
    EXPECT_GT(Dark, 3) << "menu captions";
    // The view fills the rest and is black; the splash screen covers the middle, so look at
    // the left and right strips and the bottom.
    for (const QPoint& P : {QPoint(10, 60), QPoint(150, 300), QPoint(10, 520), QPoint(640, 60),
                            QPoint(600, 520), QPoint(324, 515)})
        EXPECT_TRUE(IsBlack(At(P.x(), P.y())))
            << "view at " << P.x() << "," << P.y() << " is " << std::hex << At(P.x(), P.y());

    // The splash screen lies on top of the window's middle, showing its picture.
    int Coloured = 0;
    for (int Px = -100; Px < 100; Px += 4)
        Coloured += !IsBlack(Shot.pixel(Screen.center() + QPoint(Px, -60)));
    EXPECT_GT(Coloured, 10) << "splash picture";

    // F1 shows the help window under its own caption, nothing appended; Esc closes it.
    ASSERT_EQ(PressKey(*Window, "F1"), 0) << "xdotool";
    std::optional<xcb_window_t> Help;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (Help = X.FindWindow("Ruvo Help")).has_value(); },
                                5000))
        << "no window titled exactly \"Ruvo Help\"";
    if (Help) {
        const QRect Shown = X.Geometry(*Help);
        const QMargins Around = X.FrameExtents(*Help);
        EXPECT_NEAR(Shown.center().x(), Screen.center().x(), 2 + Around.left() + Around.right());
        EXPECT_NEAR(Shown.center().y(), Screen.center().y(), 2 + Around.top() + Around.bottom());
        PressKey(*Help, "Escape");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !X.FindWindow("Ruvo Help"); }, 5000))
            << "Esc left the help window open";
    }

    X.RequestClose(*Window);
    ASSERT_TRUE(Ruvo.waitForFinished(20000)) << "did not end after its window closed";
    EXPECT_EQ(Ruvo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Ruvo.exitCode(), 0);
}

// What goes wrong on the command line is said on standard error as well as in the window;
// with --play, a song that cannot be opened ends the program with status 2 once the message
// is closed.
TEST(Program, CommandLineErrorsGoToStandardErrorAndAFailedPlayExitsWithTwo) {
    const struct {
        QStringList Arguments;
        const char* Said;
        int ExitCode;  // -1: runs on, and is closed
    } Cases[] = {
        {{"--play", "/nonexistent/gone.mid"}, "Cannot open \"gone.mid\"", 2},
        {{"/nonexistent/gone.mid"}, "Cannot open \"gone.mid\"", -1},
        {{"--midi-out", "no such port at all"}, "no such port at all", -1},
    };
    TXConnection X;
    ASSERT_TRUE(X.Ok());
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Arguments.join(' ').toStdString());
        QProcess Ruvo;
        Ruvo.setProcessChannelMode(QProcess::SeparateChannels);
        Ruvo.start(QStringLiteral(RUVO_BIN_DIR "/ruvo"), Case.Arguments);
        ASSERT_TRUE(Ruvo.waitForStarted(10000));
        QByteArray Said;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                Said += Ruvo.readAllStandardError();
                return Said.contains(Case.Said);
            },
            20000))
            << Said.toStdString();
        // The message box has the focus: Return closes it, as a user would.
        QTest::qWait(500);
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("key"), QStringLiteral("Return")});
        if (Case.ExitCode >= 0) {
            ASSERT_TRUE(Ruvo.waitForFinished(20000)) << "still running after the message";
            EXPECT_EQ(Ruvo.exitCode(), Case.ExitCode);
            continue;
        }
        std::optional<xcb_window_t> Window;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (Window = X.FindWindow("Ruvo")).has_value(); }, 20000));
        EXPECT_EQ(Ruvo.state(), QProcess::Running);
        X.RequestClose(*Window);
        ASSERT_TRUE(Ruvo.waitForFinished(20000));
        EXPECT_EQ(Ruvo.exitCode(), 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication Application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
