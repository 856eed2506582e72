// The playfield's geometry: where the ship may be, where targets land, how
// close counts as a pickup, and how fast the ship may go.
#pragma once

#include <cstdint>

constexpr std::int32_t kFieldWidth = 600;
constexpr std::int32_t kFieldHeight = 400;

// The ship's centre keeps to these, both ends included; it wraps with the
// field's width and height as periods.
constexpr std::int32_t kShipMinX = 16, kShipMaxX = 616;
constexpr std::int32_t kShipMinY = 16, kShipMaxY = 416;

// A game starts with the ship at rest near the bottom, pointing up.
constexpr std::int32_t kStartX = 300;
constexpr std::int32_t kStartY = 380;
constexpr std::int32_t kStartHeading = 6;

constexpr std::int32_t kTargetMin = 36;
constexpr std::int32_t kTargetSpanX = 552;  // targets at 36..587
constexpr std::int32_t kTargetSpanY = 352;  // targets at 36..387
constexpr std::int32_t kPickupReach = 20;   // closer than this in both axes

constexpr float kMaxSpeed = 64.0f;  // per axis, pixels per frame
