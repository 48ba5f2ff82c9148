#pragma once
// The desktop's font list (fontconfig's configuration and caches) takes about 10 ms to read, and
// the first text the application lays out waits for it. A warm-up reads it on a worker while the
// window thread claims the instance, opens the channels and loads the application library; the
// font database serialises its users, so whoever needs it first waits for the rest of the read.
// Made after the application object and destroyed before it: the destructor waits for the read.
#include <QFuture>

namespace orvanta {

class FontListWarmUp {
public:
    FontListWarmUp();
    ~FontListWarmUp();
    FontListWarmUp(const FontListWarmUp&) = delete;
    FontListWarmUp& operator=(const FontListWarmUp&) = delete;

    // Waits until the font list has been read.
    void wait();

private:
    QFuture<void> reading_;
};

} // namespace orvanta
