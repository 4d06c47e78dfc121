// SMDataLogFile: the CSV data log's file. It is always a file this process created, and it holds whole lines
// only, whatever happens to the disk. Used from the main thread only.
#ifndef SM_DATA_LOG_FILE_H
#define SM_DATA_LOG_FILE_H

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>

// Named after the std::ofstream it stands in for (is_open, close), which can neither refuse an existing file
// nor take back half a line.
class SMDataLogFile {
 public:
  // The write(2) through which every line goes; tests put one in its place that fails.
  using WriteFunction = ssize_t (*)(int fd, const void* data, std::size_t size);

  SMDataLogFile() = default;
  ~SMDataLogFile();
  SMDataLogFile(const SMDataLogFile&) = delete;
  SMDataLogFile& operator=(const SMDataLogFile&) = delete;

  // Creates `name` (ending in ".csv") as a new file, or, while that name is taken, the first free one of
  // `name` with "_2", "_3", ... before ".csv". Never opens a file that exists, so a second process started
  // in the same second writes a file of its own. The descriptor is never 0, 1 or 2, so nothing written to
  // standard output or error can land in the file. Returns whether a file was created (false when one is
  // open already). Does not report.
  bool create(const std::string& name);

  bool is_open() const { return fd_ >= 0; }
  // Closes the file; the next create makes a new one.
  void close();
  // Closes the file and deletes it, for a start that fails before its first cycle. Deletes by the name it
  // was created under, and only while that name still leads to this file: whatever another process put
  // there meanwhile stays. Returns whether the file was deleted (false without an open file).
  bool remove();
  // The name the file was created under; empty before create.
  const std::string& name() const { return name_; }

  // Appends `line` whole, or leaves the file as it was: a write cut short (disk full, I/O error) is taken
  // back by cutting the file to its previous length. The first line lost is reported on standard error,
  // once per file; later lines are tried again, so writing resumes when space returns. Returns whether
  // the line was written. Without an open file it does nothing and returns false.
  bool write_line(std::string_view line);

  // Replaces write(2) for this file's lines (tests only).
  void set_write_function(WriteFunction write) { write_ = write; }

 private:
  bool cutBack();
  void reportLoss(int error);

  int fd_ = -1;
  std::string name_;
  off_t size_ = 0;         // length of the whole lines in the file
  bool torn_ = false;      // part of a line is still in the file: cut it before the next line
  bool reported_ = false;  // the first lost line has been reported
  WriteFunction write_ = ::write;
};

#endif  // SM_DATA_LOG_FILE_H
