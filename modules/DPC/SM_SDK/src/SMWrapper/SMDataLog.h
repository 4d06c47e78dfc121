// CSV data log: the dated file name, the wall-clock time stamp, one line per cycle (logSMData), the opening
// at start-up and the per-cycle window step. Used from the main thread only. The file itself is an
// SMDataLogFile (SMDataLogFile.h).
#ifndef SM_DATA_LOG_H
#define SM_DATA_LOG_H

#include <chrono>
#include <ctime>
#include <string>

#include "SMDataLogFile.h"
#include "SMMainObjects.h"

// Length of the logging window after start-up, in seconds.
constexpr double SM_LogFileDuration = 120.0;

// Prefix of the data log's file name.
constexpr const char* SM_LogFilePrefix = "SMLogFile";

// inputName + "_Y_M_D_h_m_s.csv" for the current local time; numbers without leading zeros.
std::string LogFileNameDated(const std::string& inputName);
// The same for a given broken-down local time.
std::string LogFileNameDated(const std::string& inputName, const std::tm& localTime);

// Seconds since the epoch with their sub-second part, from the system wall clock.
double getCurrentTimeStamp();
// The same for a given clock reading.
double getCurrentTimeStamp(std::chrono::system_clock::time_point reading);

// Appends one line of 190 values to *ptr_File (time stamp, SM_Itg_U, SM_Itg_Y, the messages, provide),
// unbuffered, so that a process stopped from outside loses no finished line. No pointer may be null. A line
// that cannot be written whole is left out whole (SMDataLogFile::write_line).
void logSMData(SMDataLogFile* ptr_File, const dpc::Decision4SM* sm_Decision4SM, const dpc::VED4DPC* sm_VED4DPC,
               const dpc::ObjectTrim* sm_ObjectTrim, const dpc::LaneInfo* sm_LaneInfo, const dpc::LeftLine* sm_LeftLine,
               const dpc::LeftRoadEdge* sm_LeftRoadEdge, const dpc::ODDInfo* sm_ODDInfo,
               const dpc::RMEgoLftLnegeometry* sm_RMEgoLftLnegeometry,
               const dpc::RMEgoRgtLnegeometry* sm_RMEgoRgtLnegeometry,
               const dpc::RMRdEdgeLftgeometry* sm_RMRdEdgeLftgeometry,
               const dpc::RMRdEdgeRgtgeometry* sm_RMRdEdgeRgtgeometry, const dpc::RMSMMessage* sm_RMSMMessage,
               const dpc::RightLine* sm_RightLine, const dpc::RightRoadEdge* sm_RightRoadEdge,
               const dpc::SM4Decision* provide);

// Start-up: creates the dated file in the working directory, as a new file (a name already taken gets "_2",
// "_3", ... before ".csv", so an existing file is never truncated or written), and takes the window's start
// time. Returns whether the file is open; when it is not (e.g. the directory is not writable) every later
// line is discarded and the program runs on unchanged, so the caller may report it.
bool openSMDataLog(SMMainObjects& objects);

// Data-log step of one cycle: writes one line while SM_dataLoggingTimerNow lies no more than
// SM_LogFileDuration after the start time, and closes the file for good at the first cycle past it.
void logSMDataInWindow(SMMainObjects& objects, double SM_dataLoggingTimerNow);

#endif  // SM_DATA_LOG_H
