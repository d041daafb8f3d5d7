// Animation frames and joints: making an animation entry current, one
// joint of a boxer as the game logic sees it, scaling and mirroring a
// figure pose, and the presentation pose.
#pragma once

template <class P> void fight_boxer_load_frame();
template <class P> void fight_boxer_pose_step();
template <class P> void fight_scale_joint_y();
template <class P> void fight_scale_joint_xyz();
template <class P> void fight_scale_pose();
template <class P> void fight_update_figures();
template <class P> void fight_boxer_set_presentation_pose();
