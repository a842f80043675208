#pragma once

#include <deque>
#include <string>
#include <vector>

#include "visuals/Random.h"

// Stands in for the program's generator while alive: answers draws from a script and logs
// them as "I<range>" or "R", so tests can check both the values and the order of draws.
// An empty script answers 0.
class TScriptedRandom : public TRandomSource {
public:
    TScriptedRandom() { SetRandomSource(this); }
    ~TScriptedRandom() override { SetRandomSource(nullptr); }

    void Push(std::initializer_list<double> Values) { Script.insert(Script.end(), Values); }

    int32_t NextInt(int32_t Range) override {
        Log.push_back("I" + std::to_string(Range));
        return static_cast<int32_t>(Take());
    }
    double NextReal() override {
        Log.push_back("R");
        return Take();
    }

    std::deque<double> Script;
    std::vector<std::string> Log;

private:
    double Take() {
        if (Script.empty()) return 0;
        const double V = Script.front();
        Script.pop_front();
        return V;
    }
};
