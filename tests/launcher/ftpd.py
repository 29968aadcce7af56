"""The update server of the launcher tests: a real FTP server on 127.0.0.1 (Debian's pyftpdlib).

Prints its port on the first line of output, then serves DIRECTORY to one account until killed.
With --cut SUFFIX it announces files ending in SUFFIX as 1000 bytes longer than they are, so a
download of them ends short, as one cut off half-way does.
"""

import argparse
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--directory", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--cut", default=None)
    options = parser.parse_args()

    class Handler(FTPHandler):
        def ftp_SIZE(self, path):
            if options.cut and path.endswith(options.cut) and os.path.isfile(path):
                self.respond("213 %d" % (os.path.getsize(path) + 1000))
                return
            FTPHandler.ftp_SIZE(self, path)

    authorizer = DummyAuthorizer()
    authorizer.add_user(options.user, options.password, options.directory, perm="elr")
    Handler.authorizer = authorizer
    server = FTPServer(("127.0.0.1", 0), Handler)
    print(server.address[1], flush=True)
    sys.stderr.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
