"""A UCI engine as a child process, with a thread that queues its output lines
(None at the end of its output); shared by scripts/bench and scripts/match."""
import queue, subprocess, threading


class UciProcess:
    def __init__(self, command, cwd, stderr=subprocess.DEVNULL):
        self.proc = subprocess.Popen(command, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=stderr, text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\r\n"))
        self.lines.put(None)
