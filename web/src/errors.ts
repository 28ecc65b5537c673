// Statuses of the C library and the error that carries one.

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

/** A failed call: `status` is the library's code, `statusText` its text. */
export class WvtreenError extends Error {
  readonly status: number;
  readonly statusText: string;

  constructor(status: number, statusText: string, detail?: string) {
    const text = statusText || `status ${status}`;
    super(detail ? `${text} (${detail})` : text);
    this.name = 'WvtreenError';
    this.status = status;
    this.statusText = statusText;
  }
}
