#include "platform/window/test_answerer.h"

#include <utility>

namespace plat {
namespace {

TestAnswerer& Installed() {
    static TestAnswerer answerer; // GUI thread only
    return answerer;
}

} // namespace

void SetTestAnswerer(TestAnswerer answerer) {
    Installed() = std::move(answerer);
}

bool HasTestAnswerer() {
    return static_cast<bool>(Installed());
}

std::string AskTestAnswerer(const TestQuestion& question) {
    // A copy, so that an answerer may replace itself while it answers.
    TestAnswerer answerer = Installed();
    return answerer ? answerer(question) : std::string();
}

} // namespace plat
