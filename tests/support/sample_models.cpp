/*
 * Turns a figure's table of coloured boxes into a key-animated model file, with the animation
 * worked out by formula. The table gives each part a parent, a pivot and a role; PartPose answers
 * how a role moves at a given time of a motion, and WholePose how the entire figure shifts and
 * turns. Keys samples either of them into translation and rotation tracks, PartNode joins the
 * tracks to a part's box, and SampleFigureModel nests the nodes and writes them under the root.
 * The helpers share nothing but constants, so the same arguments give the same model. The minimap
 * picture at the end stands apart and is built from flat rectangles.
 */
#include "tests/support/sample_models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "tests/support/collision_map.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr uint8_t kLinearKey = 0x04;
// Keys every few frames of a motion, and on its last frame.
constexpr int kKeyStep = 5;

// What a part does in the motions.
enum class Role { kBody, kHead, kArmL, kArmR, kLegL, kLegR, kHeld, kTop, kStill, kLid, kHandle, kWing, kFloat };

// A part: a box about its pivot, hung from the part `parent` (-1: the
// figure's whole-body node). The figure faces -y, z is up, the feet stand
// at z 0; a vertex colour of 127 is full strength.
struct Part {
  // Names need not be unique: the beetle has three parts called leg_l and three called leg_r.
  // Parts find their parents by index instead.
  const char* name;
  Role role;
  // An index into the same list, and it must be smaller than the part's own index, because
  // SampleFigureModel nests from the last part back. Inserting a part in the middle of a table
  // shifts the indices after it.
  int parent;
  std::array<float, 3> pivot;  // in the parent's frame
  std::array<float, 6> box;    // x0, y0, x1, y1, z0, z1 about the pivot
  std::array<uint8_t, 3> colour;
};

// A pose: a shift and turns about x, y and z in degrees.
struct Pose {
  // The defaults mean no movement, so a motion that a pose function does not handle leaves the
  // part at its pivot.
  float dx = 0, dy = 0, dz = 0;
  float rx = 0, ry = 0, rz = 0;
};

// Heights add up through the parents: the leader's head pivot stands at 0.75 + 0.63 = 1.38 and its
// box ends at 1.68. Limbs that swing have their pivot at the top and a box reaching down from it,
// so they turn about the shoulder or hip.
std::vector<Part> FigureParts(SampleFigure figure) {
  constexpr std::array<uint8_t, 3> kSkin = {120, 92, 70};
  switch (figure) {
    // The legs hang from the whole-body node rather than from the hips, so the hips can bob while
    // waiting without lifting the feet. Their boxes are as long as their pivots are high, 0.75,
    // which sets the soles at z 0. Sword and hilt share parent 4, the right arm, and follow its
    // swing.
    case SampleFigure::kLeader: {
      constexpr std::array<uint8_t, 3> kTunic = {30, 60, 127}, kLegs = {35, 35, 50};
      return {
          {"hips", Role::kBody, -1, {0, 0, 0.75f}, {-0.25f, -0.14f, 0.25f, 0.14f, 0, 0.6f}, kTunic},
          {"head", Role::kHead, 0, {0, 0, 0.63f}, {-0.15f, -0.15f, 0.15f, 0.15f, 0, 0.3f}, kSkin},
          {"hair", Role::kStill, 1, {0, 0.02f, 0.22f}, {-0.17f, -0.14f, 0.17f, 0.17f, 0, 0.12f}, {70, 45, 20}},
          {"arm_l", Role::kArmL, 0, {-0.33f, 0, 0.55f}, {-0.07f, -0.07f, 0.07f, 0.07f, -0.6f, 0}, kTunic},
          {"arm_r", Role::kArmR, 0, {0.33f, 0, 0.55f}, {-0.07f, -0.07f, 0.07f, 0.07f, -0.6f, 0}, kTunic},
          {"sword", Role::kHeld, 4, {0, 0, -0.55f}, {-0.03f, -1.0f, 0.03f, -0.05f, -0.04f, 0.04f}, {115, 115, 125}},
          {"hilt", Role::kStill, 4, {0, 0, -0.55f}, {-0.1f, -0.09f, 0.1f, -0.05f, -0.05f, 0.05f}, {127, 100, 30}},
          {"leg_l", Role::kLegL, -1, {-0.12f, 0, 0.75f}, {-0.09f, -0.09f, 0.09f, 0.09f, -0.75f, 0}, kLegs},
          {"leg_r", Role::kLegR, -1, {0.12f, 0, 0.75f}, {-0.09f, -0.09f, 0.09f, 0.09f, -0.75f, 0}, kLegs},
      };
    }
    // There are no leg parts: the robe reaches the ground, its pivot at 0.1 and its box starting
    // 0.1 below. The orb is a child of the staff, part 5, which hangs from the right arm, so it
    // inherits the arm's turns through two levels.
    case SampleFigure::kMage: {
      constexpr std::array<uint8_t, 3> kRobe = {90, 40, 115};
      return {
          {"robe", Role::kBody, -1, {0, 0, 0.1f}, {-0.32f, -0.26f, 0.32f, 0.26f, -0.1f, 1.2f}, kRobe},
          {"head", Role::kHead, 0, {0, 0, 1.22f}, {-0.14f, -0.14f, 0.14f, 0.14f, 0, 0.28f}, kSkin},
          {"hood", Role::kStill, 1, {0, 0.04f, 0.2f}, {-0.18f, -0.12f, 0.18f, 0.2f, 0, 0.2f}, {60, 25, 80}},
          {"arm_l", Role::kArmL, 0, {-0.38f, 0, 1.1f}, {-0.08f, -0.08f, 0.08f, 0.08f, -0.55f, 0}, kRobe},
          {"arm_r", Role::kArmR, 0, {0.38f, 0, 1.1f}, {-0.08f, -0.08f, 0.08f, 0.08f, -0.55f, 0}, kRobe},
          {"staff", Role::kHeld, 4, {0, -0.1f, -0.5f}, {-0.04f, -0.04f, 0.04f, 0.04f, -0.6f, 1.0f}, {80, 50, 25}},
          {"orb", Role::kStill, 5, {0, 0, 1.0f}, {-0.1f, -0.1f, 0.1f, 0.1f, 0, 0.2f}, {127, 120, 40}},
      };
    }
    case SampleFigure::kWalker: {
      constexpr std::array<uint8_t, 3> kCoat = {125, 100, 25}, kLegs = {70, 50, 30};
      return {
          {"body", Role::kBody, -1, {0, 0, 0.7f}, {-0.3f, -0.2f, 0.3f, 0.2f, 0, 0.65f}, kCoat},
          // A head node by name, so that a look turns the head alone, not the
          // whole figure from its feet.
          {"Null_head", Role::kHead, 0, {0, 0, 0.67f}, {-0.15f, -0.15f, 0.15f, 0.15f, 0, 0.28f}, kSkin},
          {"hat", Role::kStill, 1, {0, 0, 0.26f}, {-0.28f, -0.28f, 0.28f, 0.28f, 0, 0.06f}, {75, 45, 15}},
          {"crown", Role::kStill, 1, {0, 0, 0.32f}, {-0.15f, -0.15f, 0.15f, 0.15f, 0, 0.15f}, {75, 45, 15}},
          {"arm_l", Role::kArmL, 0, {-0.37f, 0, 0.6f}, {-0.07f, -0.07f, 0.07f, 0.07f, -0.55f, 0}, kCoat},
          {"arm_r", Role::kArmR, 0, {0.37f, 0, 0.6f}, {-0.07f, -0.07f, 0.07f, 0.07f, -0.55f, 0}, kCoat},
          {"leg_l", Role::kLegL, -1, {-0.13f, 0, 0.7f}, {-0.1f, -0.1f, 0.1f, 0.1f, -0.7f, 0}, kLegs},
          {"leg_r", Role::kLegR, -1, {0.13f, 0, 0.7f}, {-0.1f, -0.1f, 0.1f, 0.1f, -0.7f, 0}, kLegs},
      };
    }
    // Only the first three parts are written out; the vector stays mutable so that the loop can
    // add the legs.
    case SampleFigure::kBeetle: {
      constexpr std::array<uint8_t, 3> kShell = {30, 95, 40}, kLeg = {25, 40, 25};
      std::vector<Part> beetle = {
          {"shell", Role::kBody, -1, {0, 0, 0.25f}, {-0.45f, -0.6f, 0.45f, 0.55f, 0, 0.45f}, kShell},
          {"head", Role::kTop, 0, {0, -0.6f, 0.15f}, {-0.25f, -0.3f, 0.25f, 0.05f, 0, 0.25f}, {40, 60, 35}},
          {"horn", Role::kStill, 1, {0, -0.3f, 0.15f}, {-0.05f, -0.35f, 0.05f, 0, 0, 0.3f}, {127, 120, 90}},
      };
      for (int leg = 0; leg < 6; ++leg) {
        // Integer division pairs the legs: 0 and 1 get y -0.35, 2 and 3 get 0, 4 and 5 get 0.35,
        // with even numbers on the left. Legs of one side share a role, so all three swing
        // together.
        const float side = leg % 2 == 0 ? -1.0f : 1.0f, y = -0.35f + 0.35f * static_cast<float>(leg / 2);
        beetle.push_back({leg % 2 == 0 ? "leg_l" : "leg_r", leg % 2 == 0 ? Role::kLegL : Role::kLegR, -1,
                          {side * 0.5f, y, 0.3f}, {-0.05f, -0.05f, 0.05f, 0.05f, -0.3f, 0}, kLeg});
      }
      return beetle;
    }
    case SampleFigure::kWisp:
      return {
          {"orb", Role::kBody, -1, {0, 0, 0.9f}, {-0.35f, -0.35f, 0.35f, 0.35f, 0, 0.7f}, {40, 80, 127}},
          {"core", Role::kTop, 0, {0, -0.2f, 0.25f}, {-0.15f, -0.2f, 0.15f, 0.05f, 0, 0.25f}, {120, 127, 127}},
          {"tail", Role::kStill, 0, {0, 0.3f, 0}, {-0.12f, 0, 0.12f, 0.5f, -0.2f, 0.1f}, {30, 60, 110}},
      };
    // The fists are still parts under the arms, 3 and 4, and start where the arm boxes end, at
    // -1.3. The eyes sit at y -0.36, just in front of the head's face at -0.35, so the head does
    // not hide them.
    case SampleFigure::kGolem: {
      constexpr std::array<uint8_t, 3> kStone = {80, 80, 86}, kDark = {50, 50, 56};
      return {
          {"hips", Role::kBody, -1, {0, 0, 1.6f}, {-0.8f, -0.5f, 0.8f, 0.5f, 0, 1.5f}, kStone},
          {"head", Role::kHead, 0, {0, -0.1f, 1.5f}, {-0.35f, -0.35f, 0.35f, 0.35f, 0, 0.55f}, kDark},
          {"eyes", Role::kStill, 1, {0, -0.36f, 0.25f}, {-0.25f, -0.04f, 0.25f, 0, 0, 0.1f}, {127, 90, 20}},
          {"arm_l", Role::kArmL, 0, {-1.0f, 0, 1.35f}, {-0.22f, -0.22f, 0.22f, 0.22f, -1.3f, 0}, kStone},
          {"arm_r", Role::kArmR, 0, {1.0f, 0, 1.35f}, {-0.22f, -0.22f, 0.22f, 0.22f, -1.3f, 0}, kStone},
          {"fist_l", Role::kStill, 3, {0, 0, -1.3f}, {-0.32f, -0.32f, 0.32f, 0.32f, -0.5f, 0}, kDark},
          {"fist_r", Role::kStill, 4, {0, 0, -1.3f}, {-0.32f, -0.32f, 0.32f, 0.32f, -0.5f, 0}, kDark},
          {"leg_l", Role::kLegL, -1, {-0.4f, 0, 1.6f}, {-0.25f, -0.25f, 0.25f, 0.25f, -1.6f, 0}, kDark},
          {"leg_r", Role::kLegR, -1, {0.4f, 0, 1.6f}, {-0.25f, -0.25f, 0.25f, 0.25f, -1.6f, 0}, kDark},
      };
    }
    // The lid's box runs forward from its hinge at y 0.35 and covers y -0.37 to 0.37, overhanging
    // the chest by 0.02. The lock is a child of the lid, part 2, and rises with it.
    case SampleFigure::kChest: {
      // Painted blue: lit by the walker's warm light beside it, the chest
      // must not turn the yellow by which the windowed run finds the walker.
      constexpr std::array<uint8_t, 3> kWood = {45, 60, 100}, kIron = {70, 70, 85};
      return {
          {"chest", Role::kStill, -1, {0, 0, 0}, {-0.5f, -0.35f, 0.5f, 0.35f, 0, 0.5f}, kWood},
          {"band", Role::kStill, 0, {0, 0, 0.2f}, {-0.52f, -0.37f, 0.52f, 0.37f, 0, 0.08f}, kIron},
          // The lid, hinged along the back edge.
          {"lid", Role::kLid, -1, {0, 0.35f, 0.5f}, {-0.52f, -0.72f, 0.52f, 0.02f, 0, 0.2f}, {40, 52, 92}},
          {"lock", Role::kStill, 2, {0, -0.72f, -0.1f}, {-0.08f, -0.04f, 0.08f, 0.0f, 0, 0.16f}, {90, 90, 100}},
      };
    }
    // The wing exactly fills the gap: the left post's inner face is at -1.1 + 0.15 = -0.95, and
    // 1.9 further on is the right post's inner face at 0.95. The rail hangs from the wing, part 2,
    // and turns with it.
    case SampleFigure::kGate: {
      constexpr std::array<uint8_t, 3> kStone = {100, 95, 88}, kIron = {45, 45, 55};
      return {
          {"post_l", Role::kStill, -1, {-1.1f, 0, 0}, {-0.15f, -0.15f, 0.15f, 0.15f, 0, 1.7f}, kStone},
          {"post_r", Role::kStill, -1, {1.1f, 0, 0}, {-0.15f, -0.15f, 0.15f, 0.15f, 0, 1.7f}, kStone},
          // The wing, hinged on the left post.
          {"wing", Role::kWing, -1, {-0.95f, 0, 0}, {0, -0.05f, 1.9f, 0.05f, 0.1f, 1.4f}, kIron},
          {"rail", Role::kStill, 2, {0.95f, 0, 1.2f}, {-0.95f, -0.08f, 0.95f, 0.08f, 0, 0.1f}, {70, 60, 40}},
      };
    }
    case SampleFigure::kLever:
      return {
          {"base", Role::kStill, -1, {0, 0, 0}, {-0.3f, -0.2f, 0.3f, 0.2f, 0, 0.2f}, {90, 90, 95}},
          {"handle", Role::kHandle, -1, {0, 0, 0.2f}, {-0.04f, -0.04f, 0.04f, 0.04f, 0, 0.7f}, {90, 60, 30}},
          {"knob", Role::kStill, 1, {0, 0, 0.7f}, {-0.09f, -0.09f, 0.09f, 0.09f, 0, 0.16f}, {127, 30, 30}},
      };
    // The crystal's box is centred on its pivot. With a bob of 0.12 its lowest point is 1.0 - 0.35
    // - 0.12 = 0.53, well clear of the plate's top at 0.12.
    case SampleFigure::kWarpPoint:
      return {
          {"plate", Role::kStill, -1, {0, 0, 0}, {-0.9f, -0.9f, 0.9f, 0.9f, 0, 0.12f}, {110, 110, 120}},
          {"crystal", Role::kFloat, -1, {0, 0, 1.0f}, {-0.2f, -0.2f, 0.2f, 0.2f, -0.35f, 0.35f}, {60, 110, 127}},
      };
    // Leaves the switch for the slime's table below. A new figure without a case of its own would
    // get that table too.
    case SampleFigure::kSlime:
      break;
  }
  constexpr std::array<uint8_t, 3> kRed = {125, 25, 25};
  return {
      {"base", Role::kBody, -1, {0, 0, 0}, {-0.6f, -0.6f, 0.6f, 0.6f, 0, 0.35f}, kRed},
      {"top", Role::kTop, 0, {0, 0, 0.35f}, {-0.42f, -0.42f, 0.42f, 0.42f, 0, 0.3f}, kRed},
      {"crest", Role::kStill, 1, {0, 0, 0.3f}, {-0.2f, -0.2f, 0.2f, 0.2f, 0, 0.18f}, {127, 45, 40}},
      {"eye_l", Role::kStill, 1, {-0.16f, -0.42f, 0.12f}, {-0.07f, -0.05f, 0.07f, 0.01f, 0, 0.12f}, {127, 127, 127}},
      {"eye_r", Role::kStill, 1, {0.16f, -0.42f, 0.12f}, {-0.07f, -0.05f, 0.07f, 0.01f, 0, 0.12f}, {127, 127, 127}},
  };
}

// One full cycle: 0 at t 0, 1 at 0.25, -1 at 0.75 and back to about 0 at 1, so motions built on it
// loop without a jump.
float Wave(float t) { return std::sin(2.0f * kPi * t); }
// One rise and fall, with its peak of 1 at t 0.5. The clamp lets callers speed it up: Bump(t *
// 1.5) is over at t 2/3 and stays near 0, where the bare sine would go on to -1.
float Bump(float t) { return std::sin(kPi * std::clamp(t, 0.0f, 1.0f)); }

// Lying dead ("ANI_DEAD2") holds the end of the fall.
void HoldDeath(std::string_view* motion, float* t) {
  // Rewrites the caller's own motion and time, so the call must come before any comparison with
  // the motion's name. Both pose functions make it, which keeps the body and the limbs in the same
  // final pose.
  if (*motion != "ANI_DEAD2") return;
  *motion = "ANI_DEAD";
  *t = 1.0f;
}

// The whole body's pose at time t (0 to 1) of the motion.
Pose WholePose(bool slime, std::string_view motion, float t) {
  HoldDeath(&motion, &t);
  Pose p;
  if (motion == "ANI_WALK") {
    p.dz = 0.04f * std::fabs(Wave(t));
    // Replaces the walker's bob with two hops per motion, since the fractional part of 2t runs
    // from 0 to 1 twice. At t 0.25 it is 0.5, the top of the first hop, 0.2 high.
    if (slime) p.dz = 0.2f * Bump(t * 2.0f - std::floor(t * 2.0f));
  } else if (motion == "ANI_RUN") {
    p.dz = 0.07f * std::fabs(Wave(t));
    p.rx = slime ? 0.0f : -12.0f;
    if (slime) p.dz = 0.35f * Bump(t * 2.0f - std::floor(t * 2.0f));
  } else if (motion.starts_with("ANI_ATK")) {
    p.dy = -0.35f * Bump(t * 1.5f);
    p.rx = -10.0f * Bump(t * 1.5f);
    if (slime) p.dz = 0.3f * Bump(t * 1.5f);
  } else if (motion == "ANI_DAMAGE") {
    p.dy = 0.25f * Bump(t);
    p.rx = 18.0f * Bump(t);
  } else if (motion == "ANI_DEAD") {
    // The fall is complete at t 0.625 and holds from there. Squaring f for the turn makes it start
    // slowly and speed up: at half way, f 0.5, a figure other than the slime has turned 21.25 of
    // its 85 degrees.
    const float f = std::min(1.0f, t * 1.6f);
    p.rx = (slime ? 30.0f : 85.0f) * f * f;
    p.dy = 0.3f * f;
    p.dz = slime ? -0.3f * f : 0.0f;
  } else if (motion == "ANI_KNOCKDOWN") {
    p.rx = 60.0f * Bump(t);
    p.dz = 0.4f * Bump(t);
  } else if (motion == "ANI_STEP_F" || motion == "ANI_STEP_B") {
    const float way = motion == "ANI_STEP_F" ? -1.0f : 1.0f;
    p.dy = way * 0.3f * Bump(t);
    p.dz = 0.15f * Bump(t);
    p.rx = way * 10.0f * Bump(t);
  }
  return p;
}

// The turn of a hinged part (a chest's lid, a gate's wing) at time t of the
// motion: `open` turned once open, none while shut.
float OpenTurn(std::string_view motion, float t, float open) {
  // ANI_STOP2 holds the angle at which ANI_OPEN ends and from which ANI_CLOSE starts, so the three
  // join without a jump. For the lid's -110 degrees, opening and closing both pass -55 at t 0.5.
  // Any other motion shows the part shut.
  return motion == "ANI_OPEN" ? open * t : motion == "ANI_STOP2" ? open : motion == "ANI_CLOSE" ? open * (1.0f - t) : 0.0f;
}

// A part's own pose at time t of the motion; forward turns about x are
// negative.
Pose PartPose(Role role, std::string_view motion, float t) {
  HoldDeath(&motion, &t);
  Pose p;
  const bool walk = motion == "ANI_WALK", run = motion == "ANI_RUN";
  // Stays 0 outside walking and running, so the limbs rest unless a later line sets another angle.
  // Those lines assign rather than add, so the last match decides.
  const float swing = walk ? 28.0f : run ? 50.0f : 0.0f;
  switch (role) {
    case Role::kBody:
      if (motion == "ANI_WAIT") p.dz = 0.015f * Wave(t);
      break;
    case Role::kTop:
      if (motion == "ANI_WAIT") p.dz = 0.05f * Wave(t);
      if (walk || run) p.dz = -0.08f * std::fabs(Wave(t));
      if (motion == "ANI_DAMAGE") p.rx = 20.0f * Bump(t);
      if (motion.starts_with("ANI_ATK")) p.dy = -0.15f * Bump(t * 1.5f);
      break;
    case Role::kHead:
      if (motion == "ANI_WAIT") p.rz = 6.0f * Wave(t);
      if (motion == "ANI_DAMAGE") p.rx = 15.0f * Bump(t);
      break;
    case Role::kLegL:
    case Role::kLegR:
      p.rx = (role == Role::kLegL ? 1.0f : -1.0f) * swing * Wave(t);
      if (motion == "ANI_DEAD") p.rx = -20.0f * std::min(1.0f, t * 1.6f);
      break;
    case Role::kArmL:
    case Role::kArmR: {
      const float side = role == Role::kArmL ? -1.0f : 1.0f;
      // Opposite in sign to the leg on the same side: walking at t 0.25, the left leg is at 28
      // degrees and the left arm at -28.
      p.rx = side * swing * Wave(t);
      if (motion == "ANI_WAIT") p.rx = 4.0f * Wave(t);
      if (motion == "ANI_GUARD") p.rx = -75.0f, p.rz = -side * 25.0f;
      if (motion == "ANI_DAMAGE") p.rx = 30.0f * Bump(t), p.ry = side * 20.0f * Bump(t);
      if (motion == "ANI_DEAD") p.ry = side * 40.0f * std::min(1.0f, t * 1.6f);
      // The attack: the right arm rises overhead, then cuts down and
      // forward; the left arm draws back.
      if (motion.starts_with("ANI_ATK")) {
        // The raise reaches -160 degrees at t 0.35, then the cut adds 200 over the next 0.3 and
        // ends at 40. At t 0.5 the arm is half way through the cut, at -60. It stays at 40 from t
        // 0.65 to the end of the motion.
        if (role == Role::kArmR)
          p.rx = t < 0.35f ? -160.0f * (t / 0.35f) : -160.0f + 200.0f * std::min(1.0f, (t - 0.35f) / 0.3f);
        else
          p.rx = 25.0f * Bump(t);
      }
      break;
    }
    // The chest's lid opens up and back; the gate's wing swings open; the
    // lever's handle leans back when off and forward when on.
    case Role::kLid:
      p.rx = OpenTurn(motion, t, -110.0f);
      break;
    case Role::kWing:
      p.rz = OpenTurn(motion, t, 95.0f);
      break;
    case Role::kHandle:
      // Off is 35 degrees and on is -35. ANI_STOP2 holds the on position, where ANI_LEVER_ON ends;
      // motions not named here show the lever off.
      p.rx = motion == "ANI_LEVER_ON" ? 35.0f - 70.0f * t : motion == "ANI_STOP2" ? -35.0f
             : motion == "ANI_LEVER_OFF" ? -35.0f + 70.0f * t : 35.0f;
      break;
    case Role::kFloat:
      // Does not look at the motion, so the part floats the same way in every one.
      p.dz = 0.12f * Wave(t);
      p.rz = 40.0f * Wave(t);
      break;
    case Role::kHeld:
    // Held and still parts have no movement of their own and are carried by their parents.
    case Role::kStill: break;
  }
  return p;
}

// The quaternion (x, y, z, w) of turns about x, then y, then z.
std::array<float, 4> Quaternion(float rx, float ry, float rz) {
  // The angles come in degrees, so one factor does both conversions: 180 * kPi / 360 is a quarter
  // turn in radians. A turn of 180 about x alone gives (1, 0, 0, 0), and no turn gives (0, 0, 0,
  // 1).
  const float d = kPi / 360.0f;  // half angles in radians
  const float cx = std::cos(rx * d), sx = std::sin(rx * d);
  const float cy = std::cos(ry * d), sy = std::sin(ry * d);
  const float cz = std::cos(rz * d), sz = std::sin(rz * d);
  return {sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
          cx * cy * cz + sx * sy * sz};
}

// Key tracks 0 (translation) and 1 (rotation) through every motion.
KeyAnimSpec Keys(const std::array<float, 3>& pivot, const std::vector<std::string>& motions, int frames,
                 Pose (*pose)(Role, std::string_view, float), Role role, bool whole, bool slime) {
  // With whole set, the poses come from WholePose, and pose and role are ignored; otherwise slime
  // is ignored.
  KeyAnimSpec spec;
  for (size_t m = 0; m < motions.size(); ++m) {
    for (int k = 0; k < frames; k += kKeyStep) {
      for (const int at : {k, std::min(k + kKeyStep - 1, frames - 1)}) {
        // The second candidate counts only when it is the motion's last frame. With 10 frames, k 0
        // offers 0 and 4 and keeps 0, while k 5 offers 5 and 9 and keeps both: keys at 0, 5 and 9.
        // Without the last key, the motion would run on towards the first key of the next.
        if (at != k && at != frames - 1) continue;
        // The last frame gets exactly t 1, so end poses are reached in full. A motion of a single
        // frame takes t 0, which avoids dividing by zero.
        const float t = frames > 1 ? static_cast<float>(at) / static_cast<float>(frames - 1) : 0.0f;
        const Pose p = whole ? WholePose(slime, motions[m], t) : pose(role, motions[m], t);
        // Motions lie end to end: with 10 frames each, frame 5 of the second motion is keyed at
        // 15. Reordering the motions therefore moves their frames.
        const int frame = static_cast<int>(m) * frames + at;
        // The key holds the pivot plus the shift, not the shift alone, so a part at rest is keyed
        // at its place in the parent's frame.
        spec.tracks[0].push_back(
            {.frame = frame, .value = {pivot[0] + p.dx, pivot[1] + p.dy, pivot[2] + p.dz, 0}, .kind = kLinearKey});
        spec.tracks[1].push_back({.frame = frame, .value = Quaternion(p.rx, p.ry, p.rz), .kind = kLinearKey});
      }
    }
  }
  return spec;
}

MapNodeSpec PartNode(const Part& part, const std::vector<std::string>& motions, int frames, bool slime) {
  MapNodeSpec node = MapNode(part.name, kKeyAnimated);
  // Elements 12 to 14 hold the translation, the same pivot that the keys are built around.
  node.local[12] = part.pivot[0];
  node.local[13] = part.pivot[1];
  node.local[14] = part.pivot[2];
  node.keys = Keys(part.pivot, motions, frames, PartPose, part.role, false, slime);
  node.keyTag = "KAN5";
  const std::array<float, 6>& b = part.box;
  node.triangles = StepFaces(b[0], b[1], b[2], b[3], b[4], b[5]);
  // The box's underside, which the step faces leave open.
  for (CollisionFace f : FloorFaces(b[0], b[1], b[2], b[3], b[4])) {
    // Swapping two corners reverses the winding, so the face looks down instead of up. The loop
    // takes each face by value because it changes it.
    std::swap(f.v[1], f.v[2]);
    node.triangles.push_back(f);
  }
  node.texture = kSampleFigureTexture;
  node.tile = 1.0f;
  node.colour = part.colour;
  return node;
}

}  // namespace

ByteVector SampleFigureModel(SampleFigure figure, const std::string& root, const std::vector<std::string>& motions,
                             int frames, std::vector<MapNodeSpec> extra) {
  const bool slime = figure == SampleFigure::kSlime;
  const std::vector<Part> parts = FigureParts(figure);
  std::vector<MapNodeSpec> nodes;
  for (const Part& part : parts) nodes.push_back(PartNode(part, motions, frames, slime));
  // Children are placed under their parents from the last part back, so
  // that each is complete when it moves.
  std::vector<bool> placed(parts.size(), false);
  // Nodes are copied into their parents, so a part must already hold its children when its turn
  // comes. For the leader, hilt and sword go into the right arm before the arm goes into the hips;
  // the other way round they would be lost. Inserting at the front keeps siblings in table order
  // despite the backward walk.
  for (size_t i = parts.size(); i-- > 0;) {
    if (parts[i].parent < 0) continue;
    MapNodeSpec& parent = nodes[static_cast<size_t>(parts[i].parent)];
    parent.children.insert(parent.children.begin(), nodes[i]);
    placed[i] = true;
  }
  MapNodeSpec whole = MapNode("pose", kKeyAnimated);
  // Keyed about the origin, between the feet, so falls and leans turn the figure about the ground.
  whole.keys = Keys({0, 0, 0}, motions, frames, PartPose, Role::kStill, true, slime);
  whole.keyTag = "KAN5";
  for (size_t i = 0; i < parts.size(); ++i)
    if (!placed[i]) whole.children.push_back(nodes[i]);
  std::vector<MapNodeSpec> top = {whole};
  // The extra nodes become siblings of the pose node, not children, so they do not follow the
  // whole-body motion.
  for (MapNodeSpec& node : extra) top.push_back(std::move(node));
  return MapModelFile(MapNode(root, 0, std::move(top)));
}

MapNodeSpec SampleMinimapPicture(float x0, float y0, float x1, float y1, float z, std::array<uint8_t, 3> floor) {
  // Must stay above the 45 units in view: for a floor starting at x 0 the backing starts at -48,
  // and a leader at that edge sees no further than -45.
  constexpr float kBacking = 48;  // the round map shows 45 units each way
  // The three layers lie 0.1 apart in height, with the floor on top, so that none shares a plane
  // with another. The rim shows as a border one unit wide because it reaches that far past the
  // floor on each side.
  return MapNode("MAP", 0,
                 {MapSurface("mm_back", "smp_pillar",
                             FloorFaces(x0 - kBacking, y0 - kBacking, x1 + kBacking, y1 + kBacking, z - 0.2f),
                             {12, 12, 18}),
                  MapSurface("mm_rim", "smp_pillar", FloorFaces(x0 - 1, y0 - 1, x1 + 1, y1 + 1, z - 0.1f), {30, 30, 40}),
                  MapSurface("mm_floor", "smp_pillar", FloorFaces(x0, y0, x1, y1, z), floor)});
}
