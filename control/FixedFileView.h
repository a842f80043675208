#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "control/PlaybackView.h"

// The main window's controls with nothing to show, for playing a song without a window:
// remembers the timer switch and answers the open dialog with one fixed file.
class TFixedFileView : public TPlaybackView {
public:
    explicit TFixedFileView(std::string FileName = {}) : FileName(std::move(FileName)) {}

    std::optional<std::string> ExecuteOpenDialog() override { return FileName; }
    void SetTimerEnabled(bool Enabled) override { TimerEnabled = Enabled; }
    void SetPlayEnabled(bool) override {}
    void SetStopEnabled(bool) override {}
    void SetRewindEnabled(bool) override {}
    void SetBannerText(const std::string&) override {}
    void SetBannerVisible(bool) override {}
    void SetBuildBarVisible(bool) override {}
    void SetBuildBarPosition(int32_t) override {}
    bool SeekBarVisible() const override { return ShowSeekBar; }
    void SetSeekBarVisible(bool) override {}
    void SetSeekBarPosition(int32_t) override {}
    void RepaintNow() override {}
    void RunViewHandler(int32_t) override {}

    std::string FileName;
    bool TimerEnabled = false;
    bool ShowSeekBar = false;  // true: the ticks work out the seek bar's position too
};
