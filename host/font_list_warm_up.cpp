/*
 * Starts reading the font families on a pool thread at construction and drops the list it gets.
 */
#include "host/font_list_warm_up.h"

#include <QFontDatabase>
#include <QtConcurrent/QtConcurrentRun>

namespace orvanta {

FontListWarmUp::FontListWarmUp() : reading_(QtConcurrent::run([] { QFontDatabase::families(); })) {}

FontListWarmUp::~FontListWarmUp()
{
    wait();
}

void FontListWarmUp::wait()
{
    reading_.waitForFinished();
}

} // namespace orvanta
