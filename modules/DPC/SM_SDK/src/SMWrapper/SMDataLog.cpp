// CSV data log: file name, time stamp, line writer and the logging window.
#include "SMDataLog.h"

#include <cstdint>

#include "SMCsvLine.h"
#include "SM_Itg.h"

std::string LogFileNameDated(const std::string& inputName, const std::tm& localTime) {
  const int year = localTime.tm_year + 1900;
  const int month = localTime.tm_mon + 1;
  return inputName + "_" + std::to_string(year) + "_" + std::to_string(month) + "_" +
         std::to_string(localTime.tm_mday) + "_" + std::to_string(localTime.tm_hour) + "_" +
         std::to_string(localTime.tm_min) + "_" + std::to_string(localTime.tm_sec) + ".csv";
}

std::string LogFileNameDated(const std::string& inputName) {
  const std::time_t now = std::time(nullptr);
  std::tm localTime{};
  localtime_r(&now, &localTime);
  return LogFileNameDated(inputName, localTime);
}

double getCurrentTimeStamp(std::chrono::system_clock::time_point reading) {
  const auto sinceEpoch = reading.time_since_epoch();
  const auto wholeSeconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
  const auto stamp_sec = static_cast<std::uint32_t>(wholeSeconds.count());
  const auto stamp_nanosec =
      static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - wholeSeconds).count());
  // Division by 1e9 is correctly rounded, so T and 250 ms give exactly T + 0.25.
  return static_cast<double>(stamp_sec) + static_cast<double>(stamp_nanosec) / 1e9;
}

double getCurrentTimeStamp() { return getCurrentTimeStamp(std::chrono::system_clock::now()); }

namespace {

void addModelRecords(SMCsvLine& line) {
  const ExtU_SM_Itg_T& u = SM_Itg_U;
  for (const real_T value : {u.EmergencyStop_In, u.IndctDrct_In, u.DC_OptAction_In, u.vehicleStandStill_In,
                             u.EPB_State_In}) {
    line.AddReal(value);
  }
  line.AddInteger(u.VCU_Ready_In);
  for (const real_T value :
       {u.CurrentActGearValid_in, u.VehicleFailureLevel_in, u.VCU_SBW_Available_in, u.EPS_SBW_Available_in,
        u.EPS_SteeringAngleValid_in, u.EPS_SteeringAnglSPDValid_in, u.EPS_FaultLevel_in, u.EPS_SASCalSts_in,
        u.VCU_BBW_Available_in, u.LongitudeCtrlAvailable_in, u.EmergencyStopSwitchSts_in, u.VehicleSpeedValid_in,
        u.EHBFaultLevel_in, u.EPBSysSts_in, u.RPS_AvailableSts_in, u.RPS_TakeoverReq_in, u.RPS_ShiftGearPosReq_in,
        u.FL_WhlSpdValid_in, u.FR_WhlSpdValid_in, u.RL_WhlSpdValid_in, u.RR_WhlSpdValid_in,
        u.FL_WheelDirectionValid_in, u.FR_WheelDirectionValid_in, u.RL_WheelDirectionValid_in,
        u.RR_WheelDirectionValid_in, u.VehicleStanstill_Valid_in, u.VehDynLongAccValid_in, u.VehDynLatAccValid_in,
        u.VehDynYawRateValid_in, u.YawRateCalSts_in, u.ContainerLightSt_in, u.ORVIK_Checksum_in}) {
    line.AddReal(value);
  }

  const ExtY_SM_Itg_T& y = SM_Itg_Y;
  for (const real_T value : {y.Lfcmfrtavlbhvr, y.Lcpavlbhvr, y.Lcavlbhvr, y.LatActvFunc, y.DrvMd, y.IndctDrct,
                             y.DrvSetSpd, y.SeltDistLvl, y.spdLimitid01, y.spdLimitid02, y.spdLimit01, y.spdLimit02,
                             y.spdLimitOffset02, y.spdLimitOffset01}) {
    line.AddReal(value);
  }
}

void addDecision4SM(SMCsvLine& line, const dpc::Decision4SM& m) {
  line.AddInteger(m.ba_elk_tgt_id);
  line.AddInteger(m.ba_ldp_elk_md);
  line.AddInteger(m.ba_elk_tgt_dngr_lvl);
  line.AddReal(m.ba_lc_end_pnt_x);
  line.AddReal(m.ba_lc_end_pnt_y);
  line.AddInteger(m.ba_alc_abl_tgt_id);
  line.AddInteger(m.ba_alc_abl_tgt_dngr_lvl);
  line.AddReal(m.ba_dyn_allw_max_spd);
  line.AddInteger(m.ba_opt_corridor_id);
  line.AddInteger(m.ba_opt_target_obj_id);
  line.AddInteger(m.ba_opt_action);
  line.AddInteger(m.ba_takeover_req);
  line.AddFlag(m.ba_lane_change_abolition_avlbl);
  line.AddInteger(m.ba_drcn_ind_req);
}

void addVED4DPC(SMCsvLine& line, const dpc::VED4DPC& m) {
  line.AddReal(m.LongitudinalVelocity);
  line.AddReal(m.LongitudinalAcceleration);
  line.AddReal(m.LateralVelocity);
  line.AddReal(m.LateralAcceleration);
  line.AddInteger(m.MotionState);
  line.AddReal(m.Yawrate);
}

// All fields but the last, size_length.
void addObjectTrim(SMCsvLine& line, const dpc::ObjectTrim& m) {
  line.AddInteger(m.object_id);
  line.AddReal(m.object_exist_probability);
  line.AddInteger(m.classification);
  for (const double value : {m.relative_center_x, m.relative_center_y, m.relative_position_x, m.relative_position_y,
                             m.absolute_velocity_x, m.absolute_velocity_y, m.absolute_acceleration_x,
                             m.absolute_acceleration_y, m.absolute_yawrate, m.size_width}) {
    line.AddReal(value);
  }
}

void addLaneInfo(SMCsvLine& line, const dpc::LaneInfo& m) {
  line.AddInteger(m.lane_id);
  for (const double value : {m.max_speed, m.min_speed, m.start_offset, m.end_offset, m.lane_merge_distance}) {
    line.AddReal(value);
  }
  line.AddInteger(m.lane_type);
}

// dpc::LeftLine and dpc::RightLine: id, colour, type, out-of-view flag, sensor source.
void addLine(SMCsvLine& line, std::uint32_t id, std::uint8_t color, std::uint8_t type, bool outOfView,
             std::uint8_t source) {
  line.AddInteger(id);
  line.AddInteger(color);
  line.AddInteger(type);
  line.AddFlag(outOfView);
  line.AddInteger(source);
}

// dpc::LeftRoadEdge and dpc::RightRoadEdge: id, out-of-view flag, sensor source.
void addRoadEdge(SMCsvLine& line, std::uint32_t id, bool outOfView, std::uint8_t source) {
  line.AddInteger(id);
  line.AddFlag(outOfView);
  line.AddInteger(source);
}

void addODDInfo(SMCsvLine& line, const dpc::ODDInfo& m) {
  line.AddFlag(m.valid);
  line.AddInteger(m.lane_id);
  line.AddInteger(m.type);
  line.AddInteger(m.sub_type);
  line.AddReal(m.start_offset);
  line.AddReal(m.end_offset);
}

// The four geometry segment records: seven reals and the valid flag.
void addSegment(SMCsvLine& line, std::initializer_list<double> reals, bool valid) {
  for (const double value : reals) line.AddReal(value);
  line.AddFlag(valid);
}

void addRMSMMessage(SMCsvLine& line, const dpc::RMSMMessage& m) {
  line.AddInteger(m.rm_lne_crss);
  line.AddReal(m.rm_lanewidth);
  line.AddInteger(m.control_way_point_target_road_type);
  line.AddInteger(m.spd_lmt_id01);
  line.AddInteger(m.control_way_point_speed_limit01);
  line.AddReal(m.control_way_point_offset01);
  line.AddInteger(m.spd_lmt_id02);
  line.AddInteger(m.control_way_point_speed_limit02);
  line.AddReal(m.control_way_point_offset02);
  line.AddInteger(m.reminder_way_point_targe_road_type);
  line.AddReal(m.reminder_way_point_offset);
  line.AddReal(m.remain_distance_major_path);
  line.AddInteger(m.remain_distance_major_path_type);
  line.AddInteger(m.camr_line_mapping);
  line.AddInteger(m.location_qulity);
  line.AddReal(m.enter_ramp_dist);
  line.AddReal(m.merge_main_road_dist);
  line.AddInteger(m.inavlts);
}

void addSM4Decision(SMCsvLine& line, const dpc::SM4Decision& m) {
  for (const std::uint32_t value :
       {std::uint32_t{m.sm_lfcmfrtavlbhvr}, m.sm_lfcmfrtavlbhvr_crdrid, std::uint32_t{m.sm_lcavlbhvr},
        m.sm_lcavlbhvr_crdrid, std::uint32_t{m.sm_lcpavlbhvr}, std::uint32_t{m.sm_lcpavlbhvr_crdrid},
        std::uint32_t{m.sm_lssavlbhvr}, std::uint32_t{m.sm_lgtavlbhvr}, std::uint32_t{m.sm_sftystp},
        std::uint32_t{m.sm_latactvfunc}, std::uint32_t{m.sm_drvmd}, std::uint32_t{m.sm_nrp_lcavl},
        std::uint32_t{m.sm_drvr_indctdrct}}) {
    line.AddInteger(value);
  }
  line.AddReal(m.sm_drvrsetspd);
  for (const std::uint8_t value : {m.sm_seltdistlvl, m.sm_fdout_strgy_lat, m.sm_fdin_strgy_lat,
                                   m.sm_fdout_strgy_lgt, m.sm_fdin_strgy_lgt, m.sm_spdlmtid01, m.sm_speedlimit01}) {
    line.AddInteger(value);
  }
  line.AddReal(m.sm_controlwaypoint_offset01);
  line.AddInteger(m.sm_spdlmtid02);
  line.AddInteger(m.sm_speedlimit02);
  line.AddReal(m.sm_controlwaypoint_offset02);
}

}  // namespace

void logSMData(SMDataLogFile* ptr_File, const dpc::Decision4SM* sm_Decision4SM, const dpc::VED4DPC* sm_VED4DPC,
               const dpc::ObjectTrim* sm_ObjectTrim, const dpc::LaneInfo* sm_LaneInfo,
               const dpc::LeftLine* sm_LeftLine, const dpc::LeftRoadEdge* sm_LeftRoadEdge,
               const dpc::ODDInfo* sm_ODDInfo, const dpc::RMEgoLftLnegeometry* sm_RMEgoLftLnegeometry,
               const dpc::RMEgoRgtLnegeometry* sm_RMEgoRgtLnegeometry,
               const dpc::RMRdEdgeLftgeometry* sm_RMRdEdgeLftgeometry,
               const dpc::RMRdEdgeRgtgeometry* sm_RMRdEdgeRgtgeometry, const dpc::RMSMMessage* sm_RMSMMessage,
               const dpc::RightLine* sm_RightLine, const dpc::RightRoadEdge* sm_RightRoadEdge,
               const dpc::SM4Decision* provide) {
  SMCsvLine line;
  line.AddTimeStamp(getCurrentTimeStamp());
  addModelRecords(line);
  addDecision4SM(line, *sm_Decision4SM);
  addVED4DPC(line, *sm_VED4DPC);
  addObjectTrim(line, *sm_ObjectTrim);
  addLaneInfo(line, *sm_LaneInfo);
  const dpc::LeftLine& left = *sm_LeftLine;
  addLine(line, left.rm_egolftlne_id, left.rm_egolftlne_color, left.rm_egolftlne_type, left.rm_egolftlne_edoutview,
          left.rm_lftlnesnsrsource);
  const dpc::LeftRoadEdge& leftEdge = *sm_LeftRoadEdge;
  addRoadEdge(line, leftEdge.rm_rdedgelft_id, leftEdge.rm_rdedgelft_edoutview, leftEdge.rm_lftrdedgesnsrsource);
  addODDInfo(line, *sm_ODDInfo);
  const dpc::RMEgoLftLnegeometry& ll = *sm_RMEgoLftLnegeometry;
  addSegment(line, {ll.c0_llne, ll.c1_llne, ll.c2_llne, ll.c3_llne, ll.start_rnge_llne, ll.end_rnge_llne,
                    ll.probability_llne},
             ll.valid_llne);
  const dpc::RMEgoRgtLnegeometry& rl = *sm_RMEgoRgtLnegeometry;
  addSegment(line, {rl.c0_rlne, rl.c1_rlne, rl.c2_rlne, rl.c3_rlne, rl.start_rnge_rlne, rl.end_rnge_rlne,
                    rl.probability_rlne},
             rl.valid_rlne);
  const dpc::RMRdEdgeLftgeometry& le = *sm_RMRdEdgeLftgeometry;
  addSegment(line, {le.c0_lrdedge, le.c1_lrdedge, le.c2_lrdedge, le.c3_lrdedge, le.start_rnge_lrdedge,
                    le.end_rnge_lrdedge, le.probability_lrdedge},
             le.valid_lrdedge);
  const dpc::RMRdEdgeRgtgeometry& re = *sm_RMRdEdgeRgtgeometry;
  addSegment(line, {re.c0_rrdedge, re.c1_rrdedge, re.c2_rrdedge, re.c3_rrdedge, re.start_rnge_rrdedge,
                    re.end_rnge_rrdedge, re.probability_rrdedge},
             re.valid_rrdedge);
  addRMSMMessage(line, *sm_RMSMMessage);
  const dpc::RightLine& right = *sm_RightLine;
  addLine(line, right.rm_egorgtlne_id, right.rm_egorgtlne_color, right.rm_egorgtlne_type,
          right.rm_egorgtlne_edoutview, right.rm_rgtlnesnsrsource);
  const dpc::RightRoadEdge& rightEdge = *sm_RightRoadEdge;
  addRoadEdge(line, rightEdge.rm_rdedgergt_id, rightEdge.rm_rdedgergt_edoutview, rightEdge.rm_rgtrdedgesnsrsource);
  addSM4Decision(line, *provide);
  line.End();

  ptr_File->write_line(line.Text());
}

bool openSMDataLog(SMMainObjects& objects) {
  objects.SMLogFile.create(LogFileNameDated(SM_LogFilePrefix));
  objects.SM_dataLoggingTimerStart = getCurrentTimeStamp();
  return objects.SMLogFile.is_open();
}

void logSMDataInWindow(SMMainObjects& objects, double SM_dataLoggingTimerNow) {
  if (SM_dataLoggingTimerNow - objects.SM_dataLoggingTimerStart > SM_LogFileDuration) {
    // Past the window: the file is closed once and never reopened.
    if (objects.SMLogFile.is_open()) objects.SMLogFile.close();
    return;
  }
  if (!objects.SMLogFile.is_open()) return;  // never opened, or already closed
  logSMData(&objects.SMLogFile, &objects.sm_Decision4SM, &objects.sm_VED4DPC, &objects.sm_ObjectTrim,
            &objects.sm_LaneInfo, &objects.sm_LeftLine, &objects.sm_LeftRoadEdge, &objects.sm_ODDInfo,
            &objects.sm_RMEgoLftLnegeometry, &objects.sm_RMEgoRgtLnegeometry, &objects.sm_RMRdEdgeLftgeometry,
            &objects.sm_RMRdEdgeRgtgeometry, &objects.sm_RMSMMessage, &objects.sm_RightLine,
            &objects.sm_RightRoadEdge, &objects.provide);
}
