// Statuses of the C library and the errors this package throws.

/** The library's status codes (0 is success). */
export const Status = {
  OK: 0,
  EOF: -4458,
  NOMEM: -4500,
  PARAM: -4501,
  TAG: -4502,
  PATH: -4506,
  NOTFOUND: -4514,
  NODELETE: -4524,
  STALE: -6071,
  INTERNAL: -6999,
} as const;

/** One of the library's status codes. */
export type Status = (typeof Status)[keyof typeof Status];

/** Every error the package throws: `status` is the library's code, and
 * `statusText` its text ("" where the module could not give it). */
export class WvtreenError extends Error {
  readonly status: Status;
  readonly statusText: string;

  constructor(status: Status, statusText: string, detail?: string, options?: { cause?: unknown }) {
    const text = statusText || `status ${status}`;
    super(detail ? `${text} (${detail})` : text, options);
    this.name = 'WvtreenError';
    this.status = status;
    this.statusText = statusText;
  }
}

/** loadWvtreen could not load the module: NOTFOUND when its bytes could
 * not be read, INTERNAL when they did not compile or start. `cause` holds
 * the underlying error (a fetch or file system error, a CompileError). */
export class WvtreenLoadError extends WvtreenError {
  constructor(status: Status, detail: string, cause?: unknown) {
    super(status, '', detail, { cause });
    this.name = 'WvtreenLoadError';
    this.message = detail;
  }
}
