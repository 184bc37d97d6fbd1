#pragma once
// The control verbs of the phone line and the contacts store:
//   ring NUMBER | ring --withheld   ring the line (again, for the caller already ringing)
//   hangup                          end the call on the line
//   calls                           the calls programs placed, oldest first
//   contacts add [--id N] [--first T] [--last T] [--company T] [--mobile T] [--business T]
//                [--home T]         add a contact at the end of the folder; prints its id
//   contacts list                   one line a contact in folder order: id and the six texts,
//                                   separated by tabs
//   contacts remove ID
#include <string>
#include <vector>

namespace device {

class Server;

void add_phone_verbs();

int verb_contacts(Server& server, const std::vector<std::string>& args, std::string& out);

} // namespace device
