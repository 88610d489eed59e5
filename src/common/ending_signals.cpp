/*
 * Decides from a signal's current action alone whether a handler goes in or comes out.
 */
#include "common/ending_signals.h"

#include <csignal>

namespace tilesift {

bool takesSignalFrom(SignalHandler current) {
    return current != SIG_IGN;
}

bool givesSignalBack(SignalHandler current, SignalHandler handler) {
    return current == handler;
}

}  // namespace tilesift
