/*
 * Gives each collision group its node-name prefix, in the order of CollisionGroupId.
 */
#include "field/map_record.h"

const char* const kCollisionPrefixes[kCollisionGroupCount] = {
    "@SHADE_", "@CL_", "@CA_", "@CM_", "@CT_", "@CH_", "@CHS_", "@CE_", "@DM_",
    "@FA_",    "@CI_", "@WL_", "@CC_", "@CD_", "@LA_", "@MNA_", "@MSA_", "@MC_",
};
