// Input in one include: pointer events and handlers, 2D colliders, the camera raycaster, keys.
#pragma once
#include "engine/input/Collider2D.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/input/Physics2DRaycaster.h"
