#pragma once

#include <utility>

namespace zoda::plugins {

// How many downloads a page may start by itself: one, then one more after each click or key
// of the user in it. A page that clicks thirty download links by script saves one file.
class DownloadGate {
public:
    enum class Answer {
        admitted,
        // The first refusal since the page was last allowed one: worth telling the user.
        refused,
        refusedAgain,
    };

    void userInput() {
        armed_ = true;
        told_ = false;
    }
    Answer admit() {
        if (std::exchange(armed_, false)) return Answer::admitted;
        return std::exchange(told_, true) ? Answer::refusedAgain : Answer::refused;
    }

private:
    bool armed_ = true;
    bool told_ = false;
};

}  // namespace zoda::plugins
