// The window classes of the framework's own widgets, registered with the
// window factory by their layout type ids.
#pragma once

// Called once at start-up, before any menu is built.
void RegisterWindowClasses();
