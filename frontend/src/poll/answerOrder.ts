// Queries that may overlap: each gets a ticket when sent, and its answer (or failure) is shown only
// when nothing newer has been shown already, so a slow answer never overwrites a fresher one.
export class AnswerOrder {
  private sent = 0;
  private shown = 0;

  send(): number {
    this.sent += 1;
    return this.sent;
  }

  // True when the answer to `ticket` may be shown; it then becomes the newest shown.
  claim(ticket: number): boolean {
    if (ticket <= this.shown) return false;
    this.shown = ticket;
    return true;
  }

  // A change made on the page itself (a deleted row) is newer than every answer still on its way.
  supersede(): void {
    this.shown = this.sent;
  }
}
