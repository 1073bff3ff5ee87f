/*
 * Exports engine symbols only while the engine itself is built.
 */
#pragma once

#if defined(ZODA_ENGINE_BUILD)
#define ZODA_ENGINE_EXPORT __attribute__((visibility("default")))
#else
#define ZODA_ENGINE_EXPORT
#endif
