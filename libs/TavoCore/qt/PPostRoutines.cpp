#include "TavoCore/qt/PPostRoutines.h"

#include <QCoreApplication>
#include <QMutex>

#include <algorithm>
#include <vector>

namespace {

struct PostRoutineEntry {
    int order;
    PPostRoutine routine;
};

// Constant-initialised, so registrations from static initialisers are safe.
QBasicMutex s_lock;
std::vector<PostRoutineEntry> *s_routines = nullptr;
bool s_installed = false;

void runPostRoutines()
{
    std::vector<PostRoutineEntry> *routines;
    {
        QMutexLocker locker(&s_lock);
        routines = s_routines;
        s_routines = nullptr;
        // A routine that registers another one installs the runner again,
        // and Qt runs it before the application is gone.
        s_installed = false;
    }
    if (!routines)
        return;
    std::stable_sort(routines->begin(), routines->end(),
                     [](const PostRoutineEntry &a, const PostRoutineEntry &b) { return a.order > b.order; });
    for (const PostRoutineEntry &entry : *routines)
        entry.routine();
    delete routines;
}

} // namespace

void registerPostRoutine(PPostRoutine routine, int order)
{
    if (!routine)
        return;
    QMutexLocker locker(&s_lock);
    if (!s_installed) {
        s_installed = true;
        qAddPostRoutine(&runPostRoutines);
    }
    if (!s_routines)
        s_routines = new std::vector<PostRoutineEntry>;
    s_routines->push_back({ order, routine });
}
