#include "jobs/run/simultaneous_conversions.h"

#include <QThread>

#include <algorithm>

int AutoSimultaneousConversions(int cores) {
    // One child with every core spends much of them waiting (reading, sound and the picture path run on one
    // thread; the codecs' threads wait on each other): two children with a core each finished a batch in
    // 0.78 of the time on two cores, a third child gained nothing more. Peers settle on about half the cores;
    // more children each cost a child's memory.
    if (cores <= 1) return 1;
    return std::clamp(cores / 2, 2, 8);
}

int ResolveSimultaneousConversions(int simultaneous) {
    if (simultaneous > 0) return simultaneous;
    return AutoSimultaneousConversions(QThread::idealThreadCount());
}
