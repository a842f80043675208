#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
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

    std::string Title(xcb_window_t Window) {
        TReply<xcb_get_property_reply_t> Reply(
            xcb_get_property_reply(Connection,
                                   xcb_get_property(Connection, 0, Window, XCB_ATOM_WM_NAME,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                   nullptr),
            &std::free);
        if (!Reply) return {};
        return std::string(static_cast<const char*>(xcb_get_property_value(Reply.get())),
                           xcb_get_property_value_length(Reply.get()));
    }

    // The first mapped top-level window with this title.
    std::optional<xcb_window_t> FindWindow(const std::string& WantedTitle) {
        TReply<xcb_query_tree_reply_t> Tree(
            xcb_query_tree_reply(Connection, xcb_query_tree(Connection, Root), nullptr),
            &std::free);
        if (!Tree) return {};
        const xcb_window_t* Children = xcb_query_tree_children(Tree.get());
        for (int I = 0; I < xcb_query_tree_children_length(Tree.get()); ++I) {
            TReply<xcb_get_window_attributes_reply_t> Attributes(
                xcb_get_window_attributes_reply(
                    Connection, xcb_get_window_attributes(Connection, Children[I]), nullptr),
                &std::free);
            if (Attributes && Attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                Title(Children[I]) == WantedTitle)
                return Children[I];
        }
        return {};
    }

    QRect Geometry(xcb_window_t Window) {
        TReply<xcb_get_geometry_reply_t> Reply(
            xcb_get_geometry_reply(Connection, xcb_get_geometry(Connection, Window), nullptr),
            &std::free);
        if (!Reply) return {};
        return QRect(Reply->x, Reply->y, Reply->width, Reply->height);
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
    xcb_connection_t* Connection;
    xcb_window_t Root;
};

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
    const QRect Screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_NEAR(Frame.center().x(), Screen.center().x(), 2);
    EXPECT_NEAR(Frame.center().y(), Screen.center().y(), 2);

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

    X.RequestClose(*Window);
    ASSERT_TRUE(Ruvo.waitForFinished(20000)) << "did not end after its window closed";
    EXPECT_EQ(Ruvo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Ruvo.exitCode(), 0);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication Application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
