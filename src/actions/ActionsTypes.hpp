#pragma once

/// Makes the action components known to the type registry by name ("AvartarStateManager" with
/// its animation event handlers, "AnimationEventSimulator", "SkillDebug"), together with the
/// engine facilities they use (animator, audio, pools, image effects). Safe to call more than once.
void RegisterActionsTypes();
