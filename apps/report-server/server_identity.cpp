/*
 * Reuses the id kept in the folder only while the folder's device and inode numbers match those
 * written beside it; otherwise makes a new id and moves it into place through a temporary file.
 */
#include "server_identity.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "random_ids.h"

namespace report_server {
namespace {

// The folder as the disk knows it: a copy of it is another folder.
std::string FolderIdentity(const std::string& root) {
  struct stat st {};
  if (::stat(root.c_str(), &st) != 0) return "";
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

}  // namespace

std::string ServerIdentity(const std::string& root) {
  const std::string path = root + "/server-id", folder = FolderIdentity(root);
  std::ifstream in(path, std::ios::binary);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // "<id> <folder>\n"
  const size_t space = kept.find(' ');
  // 32 is the length of RandomHex(16). The newline is compared too, so a file cut short does not
  // match, nor does a folder that stat could not read.
  if (space == 32 && !folder.empty() && kept.substr(space + 1) == folder + "\n") return kept.substr(0, space);
  const std::string id = RandomHex(16), temp = path + ".new";
  std::ofstream out(temp, std::ios::binary | std::ios::trunc);
  out << id << ' ' << folder << '\n';
  out.close();
  if (out && !folder.empty()) std::rename(temp.c_str(), path.c_str());
  else std::remove(temp.c_str());
  return id;
}

}  // namespace report_server
