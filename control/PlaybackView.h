#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The main window's controls as playback control and the frame clock use them; implemented
// by the main window, and by recording fakes in tests.
class TPlaybackView {
public:
    virtual ~TPlaybackView() = default;

    // OpenDialog1: the chosen path, or nothing when cancelled.
    virtual std::optional<std::string> ExecuteOpenDialog() = 0;
    virtual void SetTimerEnabled(bool Enabled) = 0;  // Timer1.Enabled
    virtual void SetPlayEnabled(bool Enabled) = 0;   // Play1
    virtual void SetStopEnabled(bool Enabled) = 0;   // Stop1
    virtual void SetRewindEnabled(bool Enabled) = 0; // Rewind1
    virtual void SetBannerText(const std::string& Text) = 0;  // Label1
    virtual void SetBannerVisible(bool Visible) = 0;          // Panel2
    virtual void SetBuildBarVisible(bool Visible) = 0;        // ProgresSBarRM
    virtual void SetBuildBarPosition(int32_t Position) = 0;
    virtual bool SeekBarVisible() const = 0;                  // ProgressBar1
    virtual void SetSeekBarVisible(bool Visible) = 0;
    virtual void SetSeekBarPosition(int32_t Position) = 0;
    virtual void RepaintNow() = 0;
    // The View handler of a mode (Sphere1Click ... Flare1Click), used by the seek's rebuild.
    virtual void RunViewHandler(int32_t Mode) = 0;
};
