// The engine core in one include: the context, objects, components, scenes, routines, events,
// time, random, log, the main-thread queue, resources, the screen, cache trimming, scoped
// subscriptions and the frame.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Math.h"
#include "engine/core/MemoryTrim.h"
#include "engine/core/Object.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/Subscriptions.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
