// A walk that sums or lists many rows of shared table files reads them as of one moment: a
// commit of another program meanwhile shows in none of the rows or in all of them. The files
// stay read-locked for the scope, so another program's write waits (within its busy timeout)
// until the scope ends: the scope holds the reading only, never a question to the user or
// the printing of what was read.
//
//   {
//       db::ReadSnapshot once({&hin, &bun});
//       for (hin.First(); !hin.Eof(); hin.Next()) rows.push_back(...);
//   }
//   print(rows);
#pragma once
#include <initializer_list>
#include <memory>
#include <vector>

namespace qe::db {

class FileConn;
class Table;

class ReadSnapshot {
  public:
    // Open tables on shared files; the others (private work tables, a file already inside a
    // transaction) read as they always do.
    explicit ReadSnapshot(std::initializer_list<Table*> tables)
        : ReadSnapshot(std::vector<Table*>(tables)) {}
    explicit ReadSnapshot(const std::vector<Table*>& tables);
    ~ReadSnapshot();  // never throws
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

  private:
    void release();
    std::vector<std::shared_ptr<FileConn>> mHeld;
};

}  // namespace qe::db
