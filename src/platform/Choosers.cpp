/*
 * Keeps the list of seams, resets, saves and restores them as a group, and answers date, clock and
 * screen questions through choosers(). SeamOf adds a seam at its first use. The list only grows,
 * so an index saved by ChoosersScope still means the same seam when the scope ends. The mutex
 * guards the list, not the values in the seams.
 */
#include "platform/Choosers.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QScreen>
#include <mutex>

namespace qe {

namespace seam_detail {

namespace {
std::mutex gSeamsMutex;
std::vector<Slot>& seams() {
    static std::vector<Slot> s;
    return s;
}
// The seams known so far; one may be added by a first use on another thread meanwhile.
std::vector<Slot> knownSeams() {
    // Must come before the lock: a first use calls AddSeam, which takes the same non-recursive
    // mutex.
    choosers();  // the platform's seam is always among them
    const std::lock_guard lock(gSeamsMutex);
    return seams();
}
}  // namespace

void AddSeam(Slot slot) {
    const std::lock_guard lock(gSeamsMutex);
    seams().push_back(std::move(slot));
}

}  // namespace seam_detail

Wiring& wiring() {
    static Wiring w;
    return w;
}

Choosers& choosers() {
    return SeamOf<Choosers>();
}

void resetChoosers() {
    for (const seam_detail::Slot& s : seam_detail::knownSeams()) s.reset();
}

ChoosersScope::ChoosersScope() {
    for (const seam_detail::Slot& s : seam_detail::knownSeams()) mSaved.push_back(s.save());
}

ChoosersScope::~ChoosersScope() {
    const std::vector<seam_detail::Slot> all = seam_detail::knownSeams();
    for (size_t i = 0; i < all.size(); ++i) {
        // With 2 seams saved and 3 known now, the third has no saved state.
        if (i < mSaved.size())
            all[i].restore(mSaved[i].get());
        else
            all[i].reset();
    }
}

QDate CurrentDate() {
    const auto& f = choosers().today;
    return f ? f() : QDate::currentDate();
}

QDateTime CurrentDateTime() {
    const auto& f = choosers().now;
    return f ? f() : QDateTime::currentDateTime();
}

int ScreenDotsPerInch(int otherwise) {
    const auto& f = choosers().screenDpi;
    const int dpi = f ? f() : 0;
    return dpi > 0 ? dpi : otherwise;
}

double ScreenDpi(const QScreen* on, bool devicePixels) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return ScreenDotsPerInch(96);
    const QScreen* s = on ? on : QGuiApplication::primaryScreen();
    const double ratio = devicePixels && s ? s->devicePixelRatio() : 1.0;
    // Passing 0 makes "no answer" recognisable, so the screen's own value can follow.
    if (const int told = ScreenDotsPerInch(0); told > 0) return told * ratio;
    const double dpi = s ? s->logicalDotsPerInch() : 0.0;
    return dpi > 0 ? dpi * ratio : 96.0;
}

}  // namespace qe
