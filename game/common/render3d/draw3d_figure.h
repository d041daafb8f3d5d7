// The boxers' jointed figures on the screen: the body (arms, shoulders,
// trunk), thighs and lower legs by detail level, the shoulder polygons, and
// the facing sector that tells from which side the camera sees a figure.
#pragma once

template <class P> void draw3d_facing_sector();
template <class P> void draw3d_shoulders();
template <class P> void draw3d_figure();
template <class P> void draw3d_thigh();
template <class P> void draw3d_lower_leg();
