// A test's stand-in for one of the core's hooks: while a HookStamps lives it
// takes the hook's place, keeps a stamp of every call and hands the call on
// to the hook it found; it puts that hook back when it goes out of scope.
// `Self` makes a stamp of the hook's argument (`static Stamp stamp(Arg)`).
#pragma once

#include <vector>

template <class Self, class Stamp, class Arg, void (*&Hook)(Arg)>
struct HookStamps {
    std::vector<Stamp> stamps;

    HookStamps() {
        kept() = Hook;
        current() = this;
        Hook = note;
    }
    ~HookStamps() {
        Hook = kept();
        current() = nullptr;
    }
    HookStamps(const HookStamps&) = delete;
    HookStamps& operator=(const HookStamps&) = delete;

private:
    static HookStamps*& current() {
        static HookStamps* c = nullptr;
        return c;
    }
    static void (*&kept())(Arg) {
        static void (*k)(Arg) = nullptr;
        return k;
    }
    static void note(Arg a) {
        current()->stamps.push_back(Self::stamp(a));
        if (kept()) kept()(a);
    }
};
