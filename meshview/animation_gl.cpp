// The animation's timer: one tick about every 33 ms while it runs, no busy
// loop; a tick of an earlier run (its token is old) ends quietly.
#include <GL/freeglut.h>

#include "meshview/animation.h"
#include "meshview/view_state.h"
#include "model/model_store.h"

namespace {

double clock_seconds() { return glutGet(GLUT_ELAPSED_TIME) / 1000.0; }

void tick(int token)
{
    if (static_cast<unsigned>(token) != animation_token || animation_flag == 0) return;
    if (post_flag == 0) {  // a reload took the post file away
        animation_flag = 0;
        animation_changed(clock_seconds());
        return;
    }
    animation_step(clock_seconds());
    if (mesh_window != 0) glutPostWindowRedisplay(mesh_window);
    glutTimerFunc(animation_tick_ms, tick, token);
}

}  // namespace

void animation_toggled()
{
    if (animation_changed(clock_seconds()))
        glutTimerFunc(animation_tick_ms, tick, static_cast<int>(animation_token));
}

void animation_refresh()
{
    if (animation_flag == 1 && post_flag == 1) animation_step(clock_seconds());
}
