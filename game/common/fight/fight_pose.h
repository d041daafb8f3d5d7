// The figure pose of a boxer: the weighted frames of the posture layers,
// the busy action slots and the reach of a punch, added on top of the
// current animation frame.
#pragma once

template <class P> void fight_apply_action_frame();
template <class P> void fight_boxer_compose_pose();
