#pragma once
// Registers the 2D mode's components by name (templates, scenes and scripts add them by name).
void RegisterMode2DTypes();
