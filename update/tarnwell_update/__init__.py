"""The updater: sources, downloads, the rebuild, the check, the editions in
the state folder, the change report and the site's reload."""


class UpdateError(Exception):
    """A failure that ends the run with `status`, the data folder untouched."""

    FAILED = 1
    USAGE = 2
    NO_SOURCE = 3
    BUSY = 4

    def __init__(self, message: str, status: int = FAILED) -> None:
        super().__init__(message)
        self.status = status
