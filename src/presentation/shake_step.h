#pragma once
// One axis of a decaying shake, shared by the camera and the field shaker.

struct ShakeAxis {
    double& amp;
    double& speed;
    double& random;
    double& decrease;
    double& pos;
    double& time;
    double& positive;
};

// Advances the axis by one frame; false when it rests (its parameters are put back to rest).
bool shake_step(ShakeAxis a);
