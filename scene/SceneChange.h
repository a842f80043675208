#pragma once

#include <cstdint>
#include <functional>

// Collects "the picture changed" marks from every object of one scene. Marks coalesce: the
// viewer repaints once when it next gets to it, however many changes came in between.
class TSceneChange {
public:
    void Mark() {
        ++FMarks;
        if (!FDirty) {
            FDirty = true;
            if (OnMark) OnMark();
        }
    }
    bool Dirty() const { return FDirty; }
    void Clear() { FDirty = false; }
    // Every mark ever made, counted: a reader that kept the count knows whether anything
    // changed since, whoever cleared the flag in between.
    uint64_t Marks() const { return FMarks; }

    // Called on the first mark after Clear (the viewer schedules a repaint here).
    std::function<void()> OnMark;

private:
    bool FDirty = false;
    uint64_t FMarks = 0;
};
