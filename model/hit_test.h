// Hit tests against a flattened model's collision nodes: a segment, a
// sphere and a capsule. Each node takes part when it has collision
// triangles or a collision tree and its attributes share a bit with the
// mask; it is tested in a frame shifted by its world translation.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

struct ModelNode;

// What a test that takes a record found: the face's normal (normalised in
// x, y, z), the hit point in world space, the node and the distance.
struct ModelHit {
  Vec4 normal;
  Vec4 point;
  ModelNode* node;
  float distance;
};

// The segment from a to b against the faces it crosses. Without a record
// (and without classFlag, or with stopFlag) the first hit answers 1. With
// classFlag only classed nodes (m_pass) take part and the nearest hit's
// class is the answer; without it only unclassed ones. With a record the
// hit nearest to b is recorded and 1 answered; with stopFlag as well, the
// first. 0 when nothing is hit.
int HitTestModelSegment(ModelNode* root, uint32_t mask, const Vec4* a, const Vec4* b, ModelHit* hit, int classFlag,
                        int stopFlag);
// A sphere touching a face (closer than the radius). With a class list of
// `capacity` entries, each contact of a classed node not yet listed appends
// its class (the list ends with 0 when it does not fill); without one,
// classed nodes take part only with includeClassed. `turn` turns the centre
// into the node's heading, `turnAgain` also into its tilt. With a record the
// nearest contact is recorded. 1 on contact, else 0.
int HitTestModelSphere(ModelNode* root, uint32_t mask, const Vec4* centre, float radius, ModelHit* hit,
                       int32_t* classes, int capacity, int includeClassed, int turn, int turnAgain);
// A sphere swept from start to end: the first face touched at either end or
// crossed between them answers 1 (recorded when a record is given). With
// wallsOnly, faces turned up (normal z of 0.5 or more) do not count.
int HitTestModelCapsule(ModelNode* root, uint32_t mask, const Vec4* start, const Vec4* end, float radius,
                        int wallsOnly, ModelHit* hit);
